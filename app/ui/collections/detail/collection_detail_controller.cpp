/*
 * Loads a collection's member books into the list model and carries out the page's actions on
 * them. Each invokable starts a coroutine detached, and the coroutine asks through the prompts,
 * calls a repository, reports in the snack bar and reloads the list. As the page can be closed
 * during any wait, the coroutines hold a QPointer to it and test that before they touch members
 * again. Removal and deletion hold the busy flag through claim() and release(), while loads are
 * ordered by a serial number instead.
 */
#include "ui/collections/detail/collection_detail_controller.h"

#include "data/repositories/collection_repository.h"
#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/catalogue/forms/added_book.h"
#include "ui/collections/list/collection_deletion.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"

#include <QPointer>

namespace vellumora {

// The model and the prompts are children of this object and are deleted with it. Nothing is loaded
// until start().
CollectionDetailController::CollectionDetailController(Collection collection, Services services,
                                                       QObject* parent)
    : QObject(parent), collection_(std::move(collection)), s_(std::move(services)),
      books_(new CollectionBookModel(this)), prompts_(new ViewPrompts(this))
{
}

void CollectionDetailController::start()
{
    runDetached(refreshNow());
}

// Reads the locale at each call, so a change of language applies to the next message.
QString CollectionDetailController::text(const char* key, const TranslationParams& params) const
{
    return TranslationService::translate(s_.settings.locale(), QString::fromLatin1(key), params);
}

// Test and set happen with no wait between them, so two coroutines on the same thread cannot both
// get true. Whoever gets true must call release() on every path that leaves the page alive.
bool CollectionDetailController::claim()
{
    if (busy_)
        return false;
    busy_ = true;
    emit changed();
    return true;
}

void CollectionDetailController::release()
{
    busy_ = false;
    emit changed();
}

void CollectionDetailController::refresh()
{
    runDetached(refreshNow());
}

QCoro::Task<void> CollectionDetailController::refreshNow()
{
    QPointer self(this);
    // If load 1 is still waiting when load 2 starts, loadSerial_ is 2 and load 1 drops its result,
    // or its failure, whichever of them finishes first.
    const int serial = ++loadSerial_;
    std::optional<QList<CollectionBook>> loaded;
    QString failure;
    try {
        loaded = co_await s_.collections.getCollectionBooks(collection_.id());
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // A newer load replaced this one: the list shows the last one asked for.
    if (!self || serial != loadSerial_)
        co_return;
    // A failed load sets the error and leaves the earlier rows in the model.
    if (loaded) {
        books_->setBooks(std::move(*loaded));
        loadError_.clear();
    } else {
        loadError_ = LabelText::join(text(LabelText::kKey), text("error"), failure);
    }
    loading_ = false;
    // The book, owned and wanted counts are notified through this signal too, so it must follow
    // setBooks().
    emit changed();
}

void CollectionDetailController::openBook(qint64 bookId)
{
    // The lambda captures nothing: its parameters are copied into the coroutine's frame, whereas
    // captures would die with the temporary lambda at the first wait.
    runDetached([](QPointer<CollectionDetailController> self, qint64 id) -> QCoro::Task<void> {
        const QVariant changedBook =
            co_await self->s_.push(QStringLiteral("/books/%1").arg(id), QVariant());
        // The book's page says whether it changed the book (deleted it, switched "owned").
        if (self && changedBook.typeId() == QMetaType::Bool && changedBook.toBool())
            co_await self->refreshNow();
    }(this, bookId));
}

void CollectionDetailController::addBook()
{
    runDetached(addBookNow());
}

QCoro::Task<void> CollectionDetailController::addBookNow()
{
    QPointer self(this);
    const QVariantMap extra{{QStringLiteral("collectionId"), collection_.id()},
                            {QStringLiteral("collectionName"), collection_.name()}};
    const QVariant added = co_await s_.push(QStringLiteral("/books/add"), extra);
    // Any value that is not null counts as an addition; a page closed without one causes no
    // reload.
    if (self && added.isValid() && !added.isNull())
        co_await refreshNow();
    // The page is tested again because the reload waited too. The push runs detached, as nothing
    // here depends on how that page closes.
    if (const auto page = addedBookPage(added); self && page)
        runDetached(s_.push(*page, QVariant()));
}

void CollectionDetailController::batchScan()
{
    runDetached(batchScanNow());
}

QCoro::Task<void> CollectionDetailController::batchScanNow()
{
    QPointer self(this);
    const QVariantMap extra{{QStringLiteral("collectionId"), collection_.id()},
                            {QStringLiteral("collectionName"), collection_.name()},
                            {QStringLiteral("batch"), true}};
    co_await s_.push(QStringLiteral("/scan"), extra);
    // Whatever the scan says: books it filed before a failure are members too.
    if (self)
        co_await refreshNow();
}

void CollectionDetailController::confirmRemoval(qint64 bookId)
{
    runDetached(confirmRemovalNow(bookId));
}

// The swiped tile is out of place until told otherwise, so each path that keeps the book emits
// swipeSettled, also when another change holds the claim.
QCoro::Task<void> CollectionDetailController::confirmRemovalNow(std::int64_t bookId)
{
    const CollectionBook* listed = books_->find(bookId);
    if (!listed || !claim()) {
        emit swipeSettled(bookId);
        co_return;
    }
    // A copy, because a refresh during the dialog can replace the list the pointer leads into.
    const CollectionBook book = *listed;
    QPointer self(this);
    const QVariantMap question{
        {QStringLiteral("title"), text("remove_book_title")},
        {QStringLiteral("message"),
         text("remove_book_confirm") + QStringLiteral(" \"") + book.title() + QLatin1Char('"')},
        {QStringLiteral("confirmText"), text("remove")},
        {QStringLiteral("destructive"), true}};
    const std::optional<QVariant> answer =
        co_await prompts_->ask(QStringLiteral("confirm"), question);
    if (!self)
        co_return;
    if (!answer || !answer->toBool()) {
        release();
        emit swipeSettled(bookId);
        co_return;
    }
    // The claim passes on to removeNow, which releases it.
    co_await removeNow(book);
}

// Expects the claim to be held already and gives it back on success and on failure.
QCoro::Task<void> CollectionDetailController::removeNow(CollectionBook book)
{
    QPointer self(this);
    QString failure;
    try {
        co_await s_.collections.removeBookFromCollection(collection_.id(), book.bookId());
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        s_.snackBars.error(
            LabelText::join(text(LabelText::kKey), text("error_removing_book"), failure));
        release();
        emit swipeSettled(book.bookId());
        co_return;
    }
    // The row goes at once, without waiting for the reload below, which then brings the list in
    // line with what is stored.
    books_->removeBook(book.bookId());
    s_.snackBars.success(QLatin1Char('"') + book.title() + QStringLiteral("\" ") +
                         text("removed_from_collection"));
    release();
    co_await refreshNow();
}

void CollectionDetailController::share()
{
    runDetached(shareNow());
}

// Takes no claim, so sharing can run beside a change. A dismissed share sheet ends without a
// message.
QCoro::Task<void> CollectionDetailController::shareNow()
{
    QPointer self(this);
    try {
        const ShareSheet::Outcome outcome = co_await s_.share(collection_);
        if (!self || outcome == ShareSheet::Outcome::Dismissed)
            co_return;
        s_.snackBars.success(outcome == ShareSheet::Outcome::Copied ? text("collection_list_copied")
                                                                    : text("collection_exported"));
    } catch (const std::exception& e) {
        if (self)
            s_.snackBars.error(LabelText::join(text(LabelText::kKey),
                                               text("error_sharing_collection"),
                                               QString::fromUtf8(e.what())));
    }
}

void CollectionDetailController::deleteCollection()
{
    runDetached(deleteCollectionNow());
}

QCoro::Task<void> CollectionDetailController::deleteCollectionNow()
{
    if (!claim())
        co_return;
    QPointer self(this);
    const CollectionDeleteOutcome outcome =
        co_await confirmCollectionDeletion(prompts_, s_.collections, collection_.id(), s_.settings);
    if (!self)
        co_return;
    if (outcome == CollectionDeleteOutcome::cancelled) {
        release();
        co_return;
    }
    QString failure;
    // A local copy, since collection_ goes with the page if it closes during the deletion.
    const QString collectionId = collection_.id();
    // Taken before the wait: the page may close while the core deletes.
    CollectionRepository& collections = s_.collections;
    const std::function<void()> announce = s_.catalogueChanged;
    try {
        if (outcome == CollectionDeleteOutcome::withBooks) {
            // The announcement comes after this wait inside the try block, so a failed deletion
            // skips it. The other branch leaves the books in the catalogue and announces nothing.
            co_await collections.deleteCollectionWithBooks(collectionId);
            // The books went from the catalogue: the lists and the hub must not offer them,
            // whether this page is still shown or not.
            if (announce)
                announce();
        } else {
            co_await collections.deleteCollection(collectionId);
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    release();
    if (!failure.isEmpty()) {
        s_.snackBars.error(
            LabelText::join(text(LabelText::kKey), text("error_deleting_collection"), failure));
        co_return;
    }
    // Reached only after a successful deletion. It comes last, so no member is used once the page
    // has been asked to close.
    s_.close(true);
}

} // namespace vellumora
