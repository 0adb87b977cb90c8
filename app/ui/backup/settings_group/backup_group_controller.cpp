/*
 * Passes the actions of the settings groups and of the migration wizard on to work that lives
 * elsewhere. Backups, export, restore and reset go to the window's backup actions and the book
 * list to its import actions; both run detached, so a call here returns without their outcome.
 * Both are held through QPointer, so a call that comes after they were destroyed does nothing.
 * Shelf management is a plain route push, and the two controllers use the same route.
 */
#include "ui/backup/settings_group/backup_group_controller.h"

#include "ui/backup/auto_backup/auto_backup_status.h"
#include "ui/backup/settings_group/backup_actions.h"
#include "ui/backup/settings_group/import_actions.h"
#include "ui/backup/settings_group/rollback_controller.h"

namespace vellumora {

BackupGroupController::BackupGroupController(BackupActions& backup, ImportActions& import,
                                             std::function<void(QString)> push,
                                             AutoBackupStatus* status,
                                             std::function<void()> openWizard, QObject* parent)
    : QObject(parent), backup_(&backup), import_(&import), push_(std::move(push)), status_(status),
      openWizard_(std::move(openWizard))
{
    // Reparented so that the card is deleted with this group; the raw pointer then stays valid for
    // as long as the group does. Null means no card.
    if (status_)
        status_->setParent(this);
}

void BackupGroupController::setRollback(RollbackController* rollback)
{
    rollback_ = rollback;
    if (rollback_)
        rollback_->setParent(this);
}

void BackupGroupController::fullBackup()
{
    if (backup_)
        backup_->startFullBackup();
}

void BackupGroupController::exportCatalog()
{
    if (backup_)
        backup_->startExportCatalogJson();
}

void BackupGroupController::restoreCatalog()
{
    if (backup_)
        backup_->startRestoreCatalogJson();
}

void BackupGroupController::importBookList()
{
    if (import_)
        import_->startImportCsv();
}

void BackupGroupController::reset()
{
    if (backup_)
        backup_->startResetDialog();
}

void BackupGroupController::openShelfManagement()
{
    // `push_` is called untested, so the constructor must get a callable, whereas an empty
    // `openWizard_` is allowed.
    push_(QStringLiteral("/shelves-management"));
}

void BackupGroupController::openRestoreWizard()
{
    if (openWizard_)
        openWizard_();
}

MigrationWizardController::MigrationWizardController(ImportActions& import,
                                                     std::function<void(QString)> push,
                                                     QObject* parent)
    : QObject(parent), import_(&import), push_(std::move(push))
{
}

void MigrationWizardController::importBookList()
{
    if (import_)
        import_->startImportCsv();
}

void MigrationWizardController::openShelfManagement()
{
    push_(QStringLiteral("/shelves-management"));
}

} // namespace vellumora
