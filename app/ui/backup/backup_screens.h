#pragma once

#include <QString>

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class BackupGroupController;
class ScreenRegistry;

// The migration wizard ("/settings/migration-wizard") and the restore wizard (a page over the
// whole window, given "archivePath" or nothing). The router is made after its screens are
// registered: the factories read it when they run.
void registerBackupScreens(ScreenRegistry& screens, AppState& state,
                           const std::unique_ptr<AppRouter>& router);

// The settings' backup group with the automatic backups' status card, whose tap opens the
// archive sheet.
BackupGroupController* makeBackupGroup(AppState& state, const std::unique_ptr<AppRouter>& router);

// Opens the restore wizard on an archive (none: the user picks one).
void openRestoreWizard(const std::unique_ptr<AppRouter>& router, const QString& archivePath = {});

} // namespace vellumora
