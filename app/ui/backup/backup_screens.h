#pragma once

#include "ui/backup/auto_backup/auto_backup_sheet_controller.h"

#include <QString>

#include <functional>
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

// What the archive sheet works with in this window; `openWizard` opens the restore wizard on an
// archive.
AutoBackupSheetDeps autoBackupSheetDeps(AppState& state,
                                        std::function<void(QString archivePath)> openWizard);

// Opens the restore wizard on an archive (none: the user picks one).
void openRestoreWizard(const std::unique_ptr<AppRouter>& router, const QString& archivePath = {});

} // namespace vellumora
