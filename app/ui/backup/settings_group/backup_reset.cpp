// The data reset: books only, books with shelves and collections, or the whole application.

#include "ui/backup/settings_group/backup_actions.h"

#include "data/repositories/book_repository.h"
#include "data/repositories/tag_repository.h"
#include "models/books/book.h"
#include "models/books/tag.h"
#include "models/collections/collection.h"
#include "providers/book_refresh_notifier.h"
#include "providers/flash_message_provider.h"
#include "providers/notification_provider.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/app_exception.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/catalogue/book_batch_delete.h"
#include "services/translation_service.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"
#include "utils/locale/number_format.h"

#include <QSet>

namespace vellumora {

namespace {

// Passed only with the success of the full reset; the other levels leave the snack bar its own
// duration.
constexpr int kResetMessageMs = 4000;

// One row of the choice dialog. `value` is the number the prompt answers when the row is chosen.
QVariantMap option(int value, const char* color, const char* icon, QString title,
                   QString description)
{
    return {{QStringLiteral("value"), value},
            {QStringLiteral("color"), QString::fromLatin1(color)},
            {QStringLiteral("icon"), QString::fromLatin1(icon)},
            {QStringLiteral("title"), title},
            {QStringLiteral("description"), description}};
}

// `key`, or its "_collections" form while the collections are on (they go too).
QString withCollections(const char* key, bool collections)
{
    // With collections on, "reset_shelves_done" becomes "reset_shelves_done_collections". A key
    // passed here therefore needs both forms in the translations.
    return QString::fromLatin1(key) + (collections ? QStringLiteral("_collections") : QString());
}

// An error of its own, shown without the "Exception: " prefix: the core's message as it is.
class CoreMessage : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace

// The values 1, 2 and 3 are the cases of the switch in showResetDialog, so both must change
// together. Only the first two rows have a text that depends on the collections.
QVariantMap BackupActions::resetChoiceArgs(bool collections) const
{
    const QVariantList options = {
        option(1, "#FB8C00", "menu_book", text("reset_books_option"),
               text(withCollections("reset_books_option_desc", collections))),
        option(2, "#F4511E", "layers_clear",
               text(withCollections("reset_shelves_option", collections)),
               text("reset_shelves_option_desc")),
        option(3, "#B71C1C", "delete_forever", text("reset_full_option"),
               text("reset_full_option_desc")),
    };
    return {{QStringLiteral("title"), text("reset_dialog_title")},
            {QStringLiteral("lead"), text("reset_dialog_lead")},
            {QStringLiteral("cancelText"), text("cancel")},
            {QStringLiteral("options"), options}};
}

// Asks for a level and starts it detached, so this task ends while the chosen level still asks for
// its own confirmation and works.
QCoro::Task<void> BackupActions::showResetDialog()
{
    QPointer self(this);
    const QVariantMap choices = resetChoiceArgs(d_.settings.collectionsEnabled());
    const auto choice = co_await d_.prompts.ask(QStringLiteral("resetChoice"), choices);
    // No choice means that the dialog was dismissed. `self` is tested first, since the window may
    // have closed while the dialog was open and no member may be touched then.
    if (!self || !choice)
        co_return;
    switch (choice->toInt()) {
    case 1:
        runDetached(resetBooks());
        break;
    case 2:
        runDetached(resetBooksShelvesCollections());
        break;
    case 3:
        runDetached(fullReset());
        break;
    default:
        break;
    }
}

// Asks through the window's prompt. A destructive question gets the "reset_delete_everything"
// button instead of the plain "confirm".
QCoro::Task<bool> BackupActions::confirm(QString title, QString message, bool destructive)
{
    // The texts are named before the awaited call: g++ 12 destroys temporaries of an awaited
    // expression (a conditional's most of all) twice.
    const QString confirmText = text(destructive ? "reset_delete_everything" : "confirm");
    const QString cancelText = text("cancel");
    const QVariantMap args = confirmArgs(title, message, confirmText, cancelText, destructive);
    const auto answer = co_await d_.prompts.ask(QStringLiteral("confirm"), args);
    // A dismissed dialog has no answer and counts as a refusal, so nothing is deleted without an
    // explicit yes.
    co_return answer && answer->toBool();
}

// Reads the whole catalogue, then passes the ids on in that order. A book without an id is
// skipped, as there is nothing to delete it by. A reported failure becomes an exception here,
// which ends the calling level before its later steps and its success message.
QCoro::Task<qint64> BackupActions::deleteAllBooks()
{
    const QList<Book> books = co_await d_.books.getBooks();
    QList<std::int64_t> ids;
    ids.reserve(books.size());
    for (const Book& book : books)
        if (book.id())
            ids.append(*book.id());
    const BooksDeleted result = co_await deleteBooksInOrder(d_.api, ids);
    if (result.failure)
        throw CoreMessage(result.failure->toStdString());
    co_return result.deleted;
}

// The common end of the three levels. An exception from the work is caught here, because the
// levels are started detached and have no caller to report it to.
QCoro::Task<void> BackupActions::finishLevel(QCoro::Task<void> work)
{
    QPointer self(this);
    SnackBarHost& snackBars = d_.snackBars;
    std::exception_ptr failure;
    try {
        co_await std::move(work);
    } catch (...) {
        failure = std::current_exception();
    }
    // On success the work has already hidden the overlay and shown its message. If the window has
    // gone, the failure is dropped, as the overlay and the texts went with it.
    if (!failure || !self)
        co_return;
    // What was deleted stays deleted; the lists are not told, as nothing finished.
    loading_.hide();
    snackBars.error(
        LabelText::join(text(LabelText::kKey), text("error"), ffi_policy::errorText(failure)));
}

QCoro::Task<void> BackupActions::resetBooks()
{
    QPointer self(this);
    const QString title = text("reset_books_confirm_title");
    const QString message = text("reset_books_confirm_message");
    const bool confirmed = co_await confirm(title, message, false);
    if (!self || !confirmed)
        co_return;
    loading_.show();
    co_await finishLevel(performResetBooks());
}

// Runs behind the overlay that resetBooks has shown. A failure leaves through finishLevel, so the
// lines after the deletion run only once it has succeeded.
QCoro::Task<void> BackupActions::performResetBooks()
{
    QPointer self(this);
    SnackBarHost& snackBars = d_.snackBars;
    const qint64 deleted = co_await deleteAllBooks();
    if (!self)
        co_return;
    loading_.hide();
    d_.bookRefresh.refresh();
    snackBars.success(TranslationService::translate(
        d_.settings.locale(), QStringLiteral("reset_books_done"),
        {{QStringLiteral("count"), NumberFormat::count(deleted, d_.settings.locale())}}));
}

QCoro::Task<void> BackupActions::resetBooksShelvesCollections()
{
    QPointer self(this);
    const bool collectionsAtConfirm = d_.settings.collectionsEnabled();
    const QString title =
        text(withCollections("reset_shelves_confirm_title", collectionsAtConfirm));
    const QString message =
        text(withCollections("reset_shelves_confirm_message", collectionsAtConfirm));
    const bool confirmed = co_await confirm(title, message, false);
    if (!self || !confirmed)
        co_return;
    loading_.show();
    co_await finishLevel(performResetBooksShelvesCollections());
}

// Books go first, then shelves, then collections, one awaited call at a time. An exception at one
// stage skips the later ones, and what was already removed stays removed.
QCoro::Task<void> BackupActions::performResetBooksShelvesCollections()
{
    QPointer self(this);
    SnackBarHost& snackBars = d_.snackBars;
    co_await deleteAllBooks();
    // Only the roots: deleting a shelf takes its sub-shelves with it, so a child met after its
    // parent would no longer exist.
    const QList<Tag> tags = co_await d_.tags.getTags();
    // The ids of all listed tags, gathered first so that the test for a parent does not depend on
    // the order of the list.
    QSet<std::int64_t> present;
    for (const Tag& tag : tags)
        present.insert(tag.id());
    for (const Tag& tag : tags) {
        // A tag whose parent is not in the list counts as a root. With tag 1 (no parent), tag 2
        // (parent 1) and tag 3 (parent 9, not listed), 1 and 3 are deleted here and 2 goes with 1.
        if (tag.parentId() && present.contains(*tag.parentId()))
            continue;
        co_await d_.api.deleteTag(tag.id());
        if (!self)
            co_return;
    }
    // Read once for this run, so the closing message names collections exactly when the branch
    // below was taken.
    const bool collections = d_.settings.collectionsEnabled();
    if (collections) {
        const QList<Collection> all = co_await d_.api.getCollections();
        for (const Collection& collection : all) {
            co_await d_.api.deleteCollection(collection.id());
            if (!self)
                co_return;
        }
    }
    loading_.hide();
    d_.bookRefresh.refresh();
    snackBars.success(text(withCollections("reset_shelves_done", collections)));
}

QCoro::Task<void> BackupActions::fullReset()
{
    QPointer self(this);
    const QString title = text("reset_full_confirm_title");
    const QString message = text("reset_full_confirm_message");
    const bool confirmed = co_await confirm(title, message, true);
    if (!self || !confirmed)
        co_return;
    loading_.show();
    co_await finishLevel(performFullReset());
}

// Wipes the library, then the stored credentials, the settings, the pending messages and the
// discovery, and at last leads to the book list. The order matters: each awaited step starts only
// after the one before it returned, and an exception goes to finishLevel.
QCoro::Task<void> BackupActions::performFullReset()
{
    QPointer self(this);
    SnackBarHost& snackBars = d_.snackBars;
    // The library first: secrets and settings go only once the core has wiped it, so a failed
    // wipe never leaves a library without the keys to its backups.
    const ApiResponse reply = co_await d_.api.resetApp();
    if (!self)
        co_return;
    // Status 200 alone is not enough: the body must be an object whose "success" is true, and a
    // missing "success" counts as false.
    const bool wiped =
        reply.hasStatus(200) && reply.data.is_object() && reply.data.value("success", false);
    // A refusal is raised before any secret or setting is touched. Its text is the reply's
    // "message" if that is a string; otherwise a 500 gives "Reset failed (Status: 500)", and a
    // reply without a status shows 0.
    if (!wiped) {
        QString message =
            QStringLiteral("Reset failed (Status: %1)").arg(reply.statusCode.value_or(0));
        if (reply.data.is_object() && reply.data.contains("message") &&
            reply.data["message"].is_string())
            message = QString::fromStdString(reply.data["message"].get<std::string>());
        throw CoreMessage(message.toStdString());
    }
    co_await d_.auth.clearAll();
    if (!self)
        co_return;
    co_await d_.settings.resetSetup();
    if (!self)
        co_return;
    d_.flashMessages().reset();
    // Not awaited, so the reset goes on without the outcome of clearing the notifications.
    runDetached(d_.notifications().clearAll());
    co_await d_.stopDiscovery();
    if (!self)
        co_return;
    // The lists are told only now, when library, credentials and settings are all reset, so
    // nothing reloads halfway through.
    d_.bookRefresh.refresh();
    loading_.hide();
    snackBars.success(text("reset_full_done"), kResetMessageMs);
    d_.go(QStringLiteral("/books"));
}

} // namespace vellumora
