// The collection page's changes to books: switching one between owned and wanted (with its
// copies) and importing a book list file into the collection.

#include "ui/collections/detail/collection_detail_controller.h"

#include "booklist/book_list_text.h"
#include "data/repositories/book_repository.h"
#include "data/repositories/copy_repository.h"
#include "rules/owned_copies.h"
#include "services/api/api_request_error.h"
#include "services/api/api_service.h"
#include "services/app_exception.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace vellumora {

namespace {

// Built outside the coroutines: GCC 12 mis-compiles a literal's array inside one.
nlohmann::ordered_json ownedChange(bool owned)
{
    // nlohmann reads a list whose entries are all pairs led by a string as an object, so true
    // gives {"owned":true} rather than a nested array.
    return {{"owned", owned}};
}

nlohmann::ordered_json ownCopyOf(std::int64_t bookId)
{
    return {{"book_id", bookId}, {"status", "available"}, {"is_temporary", false}};
}

QVariantMap bookListFiles()
{
    return {{QStringLiteral("nameFilters"),
             QStringList{QStringLiteral("CSV, JSON, TXT (*.csv *.json *.txt)")}}};
}

} // namespace

void CollectionDetailController::toggleOwned(qint64 bookId)
{
    runDetached(toggleOwnedNow(bookId));
}

// Flips the flag the list shows now. Going to wanted, it first reads the copies and asks about
// those to be removed; then it stores the flag, then creates or deletes copies. The flag goes
// first, so a failure there leaves the copies untouched.
QCoro::Task<void> CollectionDetailController::toggleOwnedNow(std::int64_t bookId)
{
    const CollectionBook* listed = books_->find(bookId);
    // The lookup comes before the claim: an unlisted book returns without having set busy, so no
    // release() is owed.
    if (!listed || !claim())
        co_return;
    // Copied because the pointer leads into the model's list, which a refresh can replace during
    // the waits below.
    const CollectionBook book = *listed;
    const bool owned = !book.owned();
    QPointer self(this);
    // The change runs to its end once begun, also when the page closes meanwhile, and is then
    // announced all the same: the repositories and the announcement outlive the page.
    BookRepository& bookStore = s_.books;
    CopyRepository& copyStore = s_.copies;
    const std::function<void()> announce = s_.catalogueChanged;
    // Tells a failure before the flag was stored, which changed nothing, from one after it, which
    // must still be announced and reloaded.
    bool wrote = false;
    QString failure;
    try {
        // Copies go only with the user's word, asked before anything is written; borrowed, lent
        // and temporary copies never go (they stand for loans).
        QList<Copy> removed;
        if (!owned) {
            const QList<Copy> copies = co_await copyStore.getBookCopies(bookId);
            // Nothing is written yet, so a closed page simply ends the change. release() is not
            // needed either, as the busy flag went with the page.
            if (!self)
                co_return;
            removed = OwnedCopies::copiesToRemove(true, false, copies);
            // With nothing to remove, no question is asked. With two copies, "%d" in the message
            // becomes "2".
            if (!removed.isEmpty()) {
                const QVariantMap question{
                    {QStringLiteral("title"), text("remove_copies_title")},
                    {QStringLiteral("message"),
                     text("remove_copies_confirm")
                         .replace(QStringLiteral("%d"), QString::number(removed.size()))},
                    {QStringLiteral("confirmText"), text("remove_copies_btn")},
                    {QStringLiteral("destructive"), true},
                    {QStringLiteral("count"), qsizetype(removed.size())}};
                const std::optional<QVariant> answer =
                    co_await prompts_->ask(QStringLiteral("confirm"), question);
                if (!self)
                    co_return;
                // A dialog closed without an answer counts as a refusal. The claim must be given
                // back here, or the page would stay busy.
                if (!answer || !answer->toBool()) {
                    release();
                    co_return;
                }
            }
        }
        // From here to the announcement only locals, parameters and free functions are used,
        // because the page may be destroyed during any of these waits.
        co_await bookStore.updateBook(bookId, ownedChange(owned));
        wrote = true;
        // The copies are read afresh after the flag is stored, and one is created only when
        // hasOwnCopy finds none, so switching to owned does not add a second.
        if (owned) {
            const QList<Copy> copies = co_await copyStore.getBookCopies(bookId);
            if (!OwnedCopies::hasOwnCopy(copies))
                co_await copyStore.createCopy(ownCopyOf(bookId));
        } else {
            // Copies go one at a time and the first failure ends the loop: if the second of three
            // fails, the first is gone, the other two stay, and the book is already wanted.
            for (const Copy& copy : removed)
                co_await copyStore.deleteCopy(*copy.id());
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // What was written stays written, also when a later step failed.
    if (wrote && announce)
        announce();
    if (!self)
        co_return;
    if (failure.isEmpty()) {
        s_.snackBars.success(QLatin1Char('"') + book.title() + QStringLiteral("\" - ") +
                                 text(owned ? "marked_as_owned" : "marked_as_wanted"),
                             kToggleMessageMs);
    } else {
        s_.snackBars.error(
            LabelText::join(text(LabelText::kKey), text("error_updating_status"), failure));
    }
    release();
    // Also reloads after a partial failure, since the stored flag then differs from the one
    // listed. It follows release(), so a slow load does not block the next change.
    if (wrote)
        co_await refreshNow();
}

void CollectionDetailController::importBooks()
{
    runDetached(importBooksNow());
}

// Turns a refusal that carries a response into an ordinary reply, so importMessage can use its
// status and reason. A failure without a response is thrown on to the caller. The strings are
// taken by value so that they live in the coroutine's frame across the wait.
QCoro::Task<ApiResponse> CollectionDetailController::sendImport(QString path, QString fileName,
                                                                bool owned)
{
    std::optional<ApiResponse> refused;
    try {
        ApiResponse reply =
            co_await s_.api.importCollectionBooks(collection_.id(), path, fileName, owned);
        co_return reply;
    } catch (const ApiRequestError& e) {
        // An answer with an error status is read like any other: it fails with its status.
        if (!e.response())
            throw;
        // Kept in a variable outside the handler, because the exception and its response end with
        // the handler.
        refused = ApiResponse::fromHttp(*e.response());
    }
    co_return *refused;
}

// Holds the claim from the file dialog through the options dialog to the reply, so no toggle,
// removal or deletion can start in between. Each early return on a live page releases it first.
QCoro::Task<void> CollectionDetailController::importBooksNow()
{
    if (!claim())
        co_return;
    QPointer self(this);
    const std::optional<QVariant> chosen =
        co_await prompts_->ask(QStringLiteral("openFile"), bookListFiles());
    if (!self)
        co_return;
    if (!chosen || chosen->toString().isEmpty()) {
        release();
        co_return;
    }
    const QUrl address(chosen->toString());
    const QString path = address.isLocalFile() ? address.toLocalFile() : chosen->toString();
    const QFileInfo file(path);
    try {
        // A file over the import's bound is refused before it is read.
        booklist::checkFileSize(static_cast<std::uint64_t>(file.size()));
    } catch (const std::exception& e) {
        s_.snackBars.error(LabelText::join(text(LabelText::kKey), text("error_importing_books"),
                                           QString::fromUtf8(e.what())));
        release();
        co_return;
    }
    QVariantMap options;
    options.insert(QStringLiteral("fileText"),
                   text("selected_file") + QLatin1Char(' ') + file.fileName());
    const std::optional<QVariant> owned =
        co_await prompts_->ask(QStringLiteral("importOptions"), options);
    if (!self)
        co_return;
    // False is a real choice here, so a cancelled dialog is told by the answer's type and not by
    // its value.
    if (!owned || owned->typeId() != QMetaType::Bool) {
        release();
        co_return;
    }
    s_.snackBars.loading(text("importing_books"));
    // Copied before the wait, since s_ goes with the page and the announcement may be due after
    // that.
    const std::function<void()> announce = s_.catalogueChanged;
    std::optional<ApiResponse> reply;
    QString failure;
    try {
        reply = co_await sendImport(path, file.fileName(), owned->toBool());
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // Books the core took are in the catalogue, whether the page is still shown or not.
    if (reply && reply->hasStatus(200) && announce)
        announce();
    if (!self)
        co_return;
    release();
    QString message;
    // importMessage throws for a status other than 200, so a refused import and a failed request
    // both end in the error message below.
    try {
        if (reply)
            message =
                importMessage(*reply, [this](const char* key, const TranslationParams& params) {
                    return text(key, params);
                });
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty()) {
        s_.snackBars.error(
            LabelText::join(text(LabelText::kKey), text("error_importing_books"), failure));
        co_return;
    }
    s_.snackBars.success(message);
    co_await refreshNow();
}

// Takes the translation as a function, so it needs no page and can stay static.
QString CollectionDetailController::importMessage(
    const ApiResponse& reply,
    const std::function<QString(const char* key, const TranslationParams&)>& text)
{
    if (!reply.hasStatus(200)) {
        // Status 400 with the error "no books" reads "Failed to import: 400 (no books)". A reply
        // without a status leaves the number out.
        QString failure = QStringLiteral("Failed to import: ") +
                          (reply.statusCode ? QString::number(*reply.statusCode) : QString());
        // The core says why it refused the file (too large, not a book list).
        if (reply.data.is_object() && reply.data.contains("error") &&
            reply.data["error"].is_string())
            failure += QStringLiteral(" (") +
                       QString::fromStdString(reply.data["error"].get<std::string>()) +
                       QLatin1Char(')');
        throw AppException(failure);
    }
    qint64 imported = 0;
    qsizetype skipped = 0;
    // Each field is used only when it is present and of the expected type; otherwise its count
    // stays 0 and the import still reads as a success.
    if (reply.data.is_object()) {
        if (const auto it = reply.data.find("imported"); it != reply.data.end() && it->is_number())
            imported = it->get<qint64>();
        if (const auto it = reply.data.find("errors"); it != reply.data.end() && it->is_array())
            skipped = qsizetype(it->size());
    }
    // For {"imported": 12, "errors": ["a", "b"]} the first text gets the count 12 and the second,
    // after a blank, the count 2.
    QString message =
        text("books_imported_count", {{QStringLiteral("count"), QString::number(imported)}});
    if (skipped > 0)
        message += QLatin1Char(' ') + text("books_skipped_count",
                                           {{QStringLiteral("count"), QString::number(skipped)}});
    return message;
}

} // namespace vellumora
