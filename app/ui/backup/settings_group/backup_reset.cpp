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
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"

#include <QSet>

namespace vellumora {

namespace {

constexpr int kResetMessageMs = 4000;

// The fixed texts of the flow; " et collections" joins them while collections are on.
QString withCollections(const char* base, bool collections, const char* end)
{
    return QString::fromUtf8(base) + (collections ? QStringLiteral(" et collections") : QString()) +
           QString::fromUtf8(end);
}

QVariantMap option(int value, const char* color, const char* icon, QString title,
                   QString description)
{
    return {{QStringLiteral("value"), value},
            {QStringLiteral("color"), QString::fromLatin1(color)},
            {QStringLiteral("icon"), QString::fromLatin1(icon)},
            {QStringLiteral("title"), title},
            {QStringLiteral("description"), description}};
}

QVariantMap resetChoiceArgs(bool collections)
{
    const QVariantList options = {
        option(1, "#FB8C00", "menu_book", QStringLiteral("Supprimer les livres uniquement"),
               withCollections("Conserve les étagères, paramètres", collections, ".")),
        option(2, "#F4511E", "layers_clear",
               withCollections("Supprimer livres, étagères", collections, ""),
               QStringLiteral("Conserve uniquement les paramètres.")),
        option(3, "#B71C1C", "delete_forever", QStringLiteral("Réinitialisation complète"),
               QStringLiteral("Efface TOUTES les données. Retour à l'état initial.")),
    };
    return {{QStringLiteral("title"), QStringLiteral("Réinitialiser l'application")},
            {QStringLiteral("lead"), QStringLiteral("Choisissez le type de réinitialisation :")},
            {QStringLiteral("cancelText"), QStringLiteral("Annuler")},
            {QStringLiteral("options"), options}};
}

// An error of its own, shown without the "Exception: " prefix: the core's message as it is.
class CoreMessage : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace

QCoro::Task<void> BackupActions::showResetDialog()
{
    QPointer self(this);
    const auto choice = co_await d_.prompts.ask(QStringLiteral("resetChoice"),
                                                resetChoiceArgs(d_.settings.collectionsEnabled()));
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

QCoro::Task<bool> BackupActions::confirm(QString title, QString message, bool destructive)
{
    const auto answer = co_await d_.prompts.ask(
        QStringLiteral("confirm"),
        confirmArgs(title, message,
                    destructive ? QStringLiteral("Tout supprimer") : QStringLiteral("Confirmer"),
                    destructive));
    co_return answer && answer->toBool();
}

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
    if (!failure || !self)
        co_return;
    // What was deleted stays deleted; the lists are not told, as nothing finished.
    loading_.hide();
    snackBars.error(QStringLiteral("Erreur : ") + ffi_policy::errorText(failure));
}

QCoro::Task<void> BackupActions::resetBooks()
{
    QPointer self(this);
    const bool confirmed = co_await confirm(
        QStringLiteral("Supprimer tous les livres ?"),
        QStringLiteral("Cette action supprimera tous vos livres mais conservera vos étagères et "
                       "paramètres. Cette action est irréversible."),
        false);
    if (!self || !confirmed)
        co_return;
    loading_.show();
    co_await finishLevel(performResetBooks());
}

QCoro::Task<void> BackupActions::performResetBooks()
{
    QPointer self(this);
    SnackBarHost& snackBars = d_.snackBars;
    const qint64 deleted = co_await deleteAllBooks();
    if (!self)
        co_return;
    loading_.hide();
    d_.bookRefresh.refresh();
    snackBars.success(QString::number(deleted) +
                      QStringLiteral(" livres supprimés. Étagères conservées."));
}

QCoro::Task<void> BackupActions::resetBooksShelvesCollections()
{
    QPointer self(this);
    const bool collectionsAtConfirm = d_.settings.collectionsEnabled();
    const bool confirmed = co_await confirm(
        withCollections("Supprimer livres, étagères", collectionsAtConfirm, " ?"),
        withCollections("Cette action supprimera tous vos livres, étagères", collectionsAtConfirm,
                        " mais conservera vos paramètres. Cette action est irréversible."),
        false);
    if (!self || !confirmed)
        co_return;
    loading_.show();
    co_await finishLevel(performResetBooksShelvesCollections());
}

QCoro::Task<void> BackupActions::performResetBooksShelvesCollections()
{
    QPointer self(this);
    SnackBarHost& snackBars = d_.snackBars;
    co_await deleteAllBooks();
    // Only the roots: deleting a shelf takes its sub-shelves with it, so a child met after its
    // parent would no longer exist.
    const QList<Tag> tags = co_await d_.tags.getTags();
    QSet<std::int64_t> present;
    for (const Tag& tag : tags)
        present.insert(tag.id());
    for (const Tag& tag : tags) {
        if (tag.parentId() && present.contains(*tag.parentId()))
            continue;
        co_await d_.api.deleteTag(tag.id());
        if (!self)
            co_return;
    }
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
    snackBars.success(
        withCollections("Livres, étagères", collections, " supprimés. Paramètres conservés."));
}

QCoro::Task<void> BackupActions::fullReset()
{
    QPointer self(this);
    const bool confirmed = co_await confirm(
        QStringLiteral("Réinitialisation complète ?"),
        QStringLiteral("⚠️ ATTENTION : Cette action supprimera TOUTES vos données (livres, "
                       "étagères, collections, paramètres). L'application reviendra à son état "
                       "initial. Cette action est IRRÉVERSIBLE."),
        true);
    if (!self || !confirmed)
        co_return;
    loading_.show();
    co_await finishLevel(performFullReset());
}

QCoro::Task<void> BackupActions::performFullReset()
{
    QPointer self(this);
    SnackBarHost& snackBars = d_.snackBars;
    // The library first: secrets and settings go only once the core has wiped it, so a failed
    // wipe never leaves a library without the keys to its backups.
    const ApiResponse reply = co_await d_.api.resetApp();
    if (!self)
        co_return;
    const bool wiped =
        reply.hasStatus(200) && reply.data.is_object() && reply.data.value("success", false);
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
    runDetached(d_.notifications().clearAll());
    co_await d_.stopDiscovery();
    if (!self)
        co_return;
    d_.bookRefresh.refresh();
    loading_.hide();
    snackBars.success(QStringLiteral("Application réinitialisée avec succès."), kResetMessageMs);
    d_.go(QStringLiteral("/books"));
}

} // namespace vellumora
