// Saving the add form: the book, its cover file under the book's name, its collections, then
// the news of a book added (hub catalogue, peers, the "+1", the lists), then the form closes with
// the new book's id.

#include "ui/catalogue/forms/add_book_controller.h"

#include "data/repositories/book_repository.h"
#include "data/repositories/collection_repository.h"
#include "platform/camera/image_file_picker.h"
#include "providers/book_refresh_notifier.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/gamification/celebrations/book_celebrations.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"

#include <QCoro/QCoroTimer>
#include <QDebug>

namespace vellumora {

void AddBookController::save()
{
    runDetached(saveBook());
}

QCoro::Task<void> AddBookController::saveBook()
{
    if (saving_ || !canSave())
        co_return;
    if (title_.isEmpty()) {
        titleError_ = text("enter_title_error");
        emit fieldsChanged();
        co_return;
    }
    QPointer self(this);
    saving_ = true;
    isbnTimer_.stop();
    emit busyChanged();
    const std::optional<QVariant> snapshot = s_.celebrations.snapshot();
    QString failure;
    try {
        // A save that failed after the book was made goes on with that book: it is never sent
        // again, only what was left undone.
        if (!createdId_) {
            const nlohmann::ordered_json record = bookRecord();
            const Book created = co_await s_.books.createBook(record);
            // A form that went meanwhile stops here: the book exists, the rest was the form's.
            if (!self)
                co_return;
            createdId_ = created.id();
        }
        if (createdId_ && tempCoverPath_) {
            std::optional<QString> renamed;
            if (s_.renameCover) {
                auto rename = s_.renameCover(*tempCoverPath_, *createdId_);
                renamed = co_await std::move(rename);
            }
            if (!self)
                co_return;
            // The file is the book's now: the form's end must not delete it.
            tempCoverPath_.reset();
            renamedCover_ = renamed;
        }
        if (createdId_ && renamedCover_) {
            nlohmann::ordered_json change;
            change["cover_url"] = renamedCover_->toStdString();
            co_await s_.books.updateBook(*createdId_, std::move(change));
            if (!self)
                co_return;
            renamedCover_.reset();
        }
        if (createdId_ && !selectedCollections_.isEmpty()) {
            QStringList ids;
            for (const Collection& collection : selectedCollections_)
                ids.append(collection.id());
            co_await s_.collections.updateBookCollections(*createdId_, ids);
        }
    } catch (const std::exception& e) {
        failure = QString::fromStdString(e.what());
    }
    if (!self)
        co_return;
    const std::optional<std::int64_t> newId = createdId_;
    if (!failure.isNull()) {
        saving_ = false;
        emit busyChanged();
        s_.snackBars.error(
            LabelText::join(text(LabelText::kKey), text("error_saving_book"), failure));
        co_return;
    }

    if (titles_)
        titles_->stop();
    if (s_.markHubCatalogDirty)
        s_.markHubCatalogDirty();
    try {
        if (s_.syncPeers)
            s_.syncPeers();
    } catch (const std::exception& e) {
        qDebug().noquote() << "Failed to trigger background sync: " +
                                  QString::fromStdString(e.what());
    }
    s_.celebrations.plusOne(QStringLiteral("+1"));
    s_.celebrations.celebrate(snapshot);

    QTimer pause;
    pause.setSingleShot(true);
    pause.start(kCloseDelayMs);
    co_await pause;
    if (!self || closed_)
        co_return;
    s_.bookRefresh.refresh();
    if (s_.markHasBooks)
        s_.markHasBooks();
    if (!newId) {
        closeWith({});
        co_return;
    }
    // The caller opens the book's page: opened here too, it would open twice.
    closeWith(QVariant::fromValue(qint64(*newId)));
}

void AddBookController::pickCover()
{
    runDetached(pickCoverFile());
}

void AddBookController::takePhoto()
{
    runDetached(takeCoverPhoto());
}

QCoro::Task<void> AddBookController::newCover(bool photo)
{
    if ((photo ? !canTakePhoto() : !canPickCover()) || fetchingDetails())
        co_return;
    QPointer self(this);
    // Kept here: the form may be gone when the file is ready.
    const auto discard = s_.discardCover;
    std::optional<QString> path;
    bool failed = false;
    try {
        auto making = photo ? s_.takePhoto() : s_.pickCover(*files_);
        path = co_await std::move(making);
    } catch (const std::exception& e) {
        qDebug().noquote() << (photo ? "Cover photo failed: " : "Cover pick failed: ") +
                                  QString::fromStdString(e.what());
        failed = true;
    }
    if (!self) {
        // The form went while the file was made: nobody will take it over.
        if (path && discard)
            discard(*path);
        co_return;
    }
    if (failed) {
        s_.snackBars.error(text("cover_photo_error"));
        co_return;
    }
    if (!path)
        co_return;
    // A cover picked again replaces the one before, whose file nobody will take over.
    if (tempCoverPath_ && *tempCoverPath_ != *path && s_.discardCover)
        s_.discardCover(*tempCoverPath_);
    tempCoverPath_ = *path;
    coverAddress_ = *path;
    emit fieldsChanged();
}

} // namespace vellumora
