/*
 * Connects the backup pages, the settings group and the archive sheet to the services of one
 * window. Screen factories are registered before the router exists, so the lambdas keep the
 * address of the unique_ptr that will hold it and look inside only when they run. Both that
 * unique_ptr and the application state are captured by address and must outlive the registered
 * screens and the group. The status card, its sheet and the settings group all reach the restore
 * wizard through openRestoreWizard.
 */
#include "ui/backup/backup_screens.h"

#include "providers/theme_provider.h"
#include "services/backup/backup_scheduler_service.h"
#include "services/backup/restore_service.h"
#include "ui/backup/auto_backup/auto_backup_sheet_controller.h"
#include "ui/backup/auto_backup/auto_backup_status.h"
#include "ui/backup/settings_group/backup_group_controller.h"
#include "ui/backup/settings_group/rollback_controller.h"
#include "ui/backup/wizard/backup_restore_wizard_controller.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/routing/route_page.h"
#include "ui/frame/state/app_state.h"
#include "utils/async/detached.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>

namespace vellumora {

namespace {

// Takes the address of the holder, not the router in it, which may still be null at this point. A
// push made while there is no router is dropped silently.
std::function<void(QString)> pusher(const std::unique_ptr<AppRouter>* router)
{
    return [router](QString location) {
        if (AppRouter* nav = router->get())
            runDetached(nav->push(std::move(location)));
    };
}

} // namespace

void openRestoreWizard(const std::unique_ptr<AppRouter>& router, const QString& archivePath)
{
    AppRouter* nav = router.get();
    if (!nav)
        return;
    QVariantMap args;
    // The key is left out for an empty path. The wizard's factory reads a missing key as an empty
    // string, so a wizard opened without an archive starts with an empty path.
    if (!archivePath.isEmpty())
        args.insert(QStringLiteral("archivePath"), archivePath);
    runDetached(nav->pushFullPage(QStringLiteral("BackupRestoreWizardScreen"), args));
}

void registerBackupScreens(ScreenRegistry& screens, AppState& state,
                           const std::unique_ptr<AppRouter>& router)
{
    // Pointers are copied into the factories below; capturing the reference parameters by
    // reference would say less clearly that only the objects behind them have to live on.
    AppState* s = &state;
    const std::unique_ptr<AppRouter>* r = &router;
    screens.add(
        QStringLiteral("MigrationWizardScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/backup/wizard/MigrationWizardScreen.qml")),
        [s, r](const RoutePage::Contents&) -> QObject* {
            // Created without a parent, so whoever runs the factory has to take the object over.
            return new MigrationWizardController(s->importActions(), pusher(r));
        });
    screens.add(
        QStringLiteral("BackupRestoreWizardScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/backup/wizard/BackupRestoreWizardScreen.qml")),
        [s, r](const RoutePage::Contents& contents) -> QObject* {
            // The last member is the wizard's way to close itself: it pops the router's current
            // page, if there is a router by then.
            RestoreWizardDeps deps{s->restoreService(), s->windowPrompts(), s->snackBars(),
                                   s->settings(), [r] {
                                       if (AppRouter* nav = r->get())
                                           nav->pop();
                                   }};
            return new BackupRestoreWizardController(
                std::move(deps), contents.args.value(QStringLiteral("archivePath")).toString());
        });
}

AutoBackupSheetDeps autoBackupSheetDeps(AppState& state,
                                        std::function<void(QString archivePath)> openWizard)
{
    // Filled by position, in the order AutoBackupSheetDeps declares its members. The last two are
    // both functions taking a QString, so swapping them would still compile and send archive paths
    // to the clipboard.
    return {
        state.backupScheduler(), state.restoreService(),
        state.backupActions(),   state.snackBars(),
        state.windowPrompts(),   state.sheets(),
        state.settings(),        state.auth(),
        std::move(openWizard),   [](QString text) { QGuiApplication::clipboard()->setText(text); }};
}

BackupGroupController* makeBackupGroup(AppState& state, const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    const std::unique_ptr<AppRouter>* r = &router;
    auto openSheet = [s, r] {
        // The dependencies are gathered anew at each tap, so the sheet gets its own set and
        // nothing is kept between two openings.
        AutoBackupSheetController::open(
            autoBackupSheetDeps(*s, [r](QString path) { openRestoreWizard(*r, path); }));
    };
    auto* status = new AutoBackupStatus(
        s->backupScheduler(), s->settings(), [] { return QDateTime::currentDateTime(); },
        std::move(openSheet));
    auto* group = new BackupGroupController(s->backupActions(), s->importActions(), pusher(r),
                                            status, [r] { openRestoreWizard(*r); });
    // The rollback part is made only when the restore service names a live database path;
    // otherwise the group goes without one.
    if (!s->restoreService().liveDatabasePath().isEmpty())
        group->setRollback(new RollbackController(s->restoreService(), s->windowPrompts(),
                                                  s->snackBars(), s->settings()));
    return group;
}

} // namespace vellumora
