// The backup and import actions of the window.

#include "ui/frame/state/app_state.h"

#include "providers/theme_provider.h"
#include "services/backup/restore_service.h"
#include "services/translation_service.h"
#include "ui/backup/settings_group/backup_actions.h"
#include "ui/backup/settings_group/import_actions.h"
#include "ui/catalogue/view_prompts.h"
#include "utils/covers/cover_source.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

namespace vellumora {

namespace {

// The blocking notice after a restore that no wizard page is left to report: its only button
// closes the application (so does closing the notice any other way).
QCoro::Task<void> askRestartPrompt(ViewPrompts& prompts, QString title, QString message,
                                   QString button)
{
    const QVariantMap args{{QStringLiteral("title"), title},
                           {QStringLiteral("message"), message},
                           {QStringLiteral("confirmText"), button}};
    // The answer is thrown away, so the button and any other way of closing the notice resume the
    // caller alike. The strings come by value and live in the coroutine's frame while it waits;
    // `prompts` is only a reference and must outlive the notice.
    co_await prompts.ask(QStringLiteral("restartRequired"), args);
}

} // namespace

// Builds the service on the first call and returns the same one afterwards. A service handed to
// replaceRestoreService before that is used instead, and the production parts are never put
// together.
RestoreService& AppState::restoreService()
{
    if (!restoreService_)
        restoreService_ = std::make_unique<RestoreService>(AuthService(), prefs_, restoreParts());
    return *restoreService_;
}

// Takes ownership and destroys the previous service, so references returned earlier by
// restoreService() dangle. A null `service` makes the next restoreService() call build the default
// one again.
void AppState::replaceRestoreService(std::unique_ptr<RestoreService> service)
{
    restoreService_ = std::move(service);
}

// Both callbacks set here capture `this`, so whatever holds the parts must not call them once this
// AppState is gone.
RestoreServiceParts AppState::restoreParts()
{
    RestoreServiceParts parts = RestoreServiceParts::production(
        databasePath_, CoverSource::coversFolder(), [this](int code) { exitProcess(code); });
    parts.askRestart = [this] {
        // The locale is read when the notice is asked for, not when the parts are built, so a
        // language chosen in between is the one shown.
        const AppLocale& locale = settings_->locale();
        return askRestartPrompt(
            *windowPrompts_,
            TranslationService::translate(locale, QStringLiteral("wizard_restore_restart_title")),
            TranslationService::translate(locale,
                                          QStringLiteral("wizard_restore_must_restart_hint")),
            TranslationService::translate(locale,
                                          QStringLiteral("wizard_restore_button_close_app")));
    };
    return parts;
}

void AppState::exitProcess(int code)
{
    // A handler that has been set replaces Qt's exit entirely and runs at once, inside the
    // caller's turn; only the default path below is deferred.
    if (exit_) {
        exit_(code);
        return;
    }
    // One turn later: the handler that asked returns first.
    QTimer::singleShot(0, QCoreApplication::instance(), [code] { QCoreApplication::exit(code); });
}

BackupActions& AppState::backupActions()
{
    if (!backupActions_) {
        // The flash messages and notifications go in as functions, so their accessors run when a
        // backup action first needs them rather than here.
        BackupActionsDeps deps{*api_,
                               *books_,
                               *tags_,
                               *bookRefresh_,
                               *settings_,
                               prefs_,
                               *snackBars_,
                               *windowPrompts_,
                               AuthService(),
                               [this]() -> FlashMessageProvider& { return flashMessages(); },
                               [this]() -> NotificationProvider& { return notifications(); },
                               [this](QString location) {
                                   // Tested on each call, so a navigation function set after the
                                   // actions were made still takes effect; while there is none,
                                   // the request is dropped.
                                   if (go_)
                                       go_(std::move(location));
                               },
                               [] { return QDateTime::currentDateTime(); },
                               BackupActionsDeps::coreWriter(),
                               BackupActionsDeps::mdnsStop(),
                               CoverSource::coversFolder()};
        backupActions_ = std::make_unique<BackupActions>(std::move(deps));
    }
    return *backupActions_;
}

// The same object is returned on each call, so whatever state an import keeps in it survives the
// screen that started it.
ImportActions& AppState::importActions()
{
    if (!importActions_)
        importActions_ = std::make_unique<ImportActions>(*api_, *settings_, *snackBars_,
                                                         *windowPrompts_, &bookRefresh());
    return *importActions_;
}

} // namespace vellumora
