#pragma once

#include "ui/backup/settings_group/rollback_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

class AutoBackupStatus;
class BackupActions;
class ImportActions;

// The content and backup groups of the settings and the reset card: the automatic backups'
// status card, a row per action of the window (they outlive the page), the shelf management,
// the restore wizard and the rollback tile.
class BackupGroupController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    Q_PROPERTY(vellumora::AutoBackupStatus* status READ status CONSTANT)
    // None without a live database to put a copy back into.
    Q_PROPERTY(vellumora::RollbackController* rollback READ rollback CONSTANT)

public:
    // The group takes the status card over; `openWizard` opens the restore wizard without an
    // archive.
    BackupGroupController(BackupActions& backup, ImportActions& import,
                          std::function<void(QString location)> push,
                          AutoBackupStatus* status = nullptr, std::function<void()> openWizard = {},
                          QObject* parent = nullptr);

    AutoBackupStatus* status() const { return status_; }
    RollbackController* rollback() const { return rollback_; }
    // Takes the rollback tile's controller over (before the view reads it).
    void setRollback(RollbackController* rollback);

    Q_INVOKABLE void fullBackup();
    Q_INVOKABLE void exportCatalog();
    Q_INVOKABLE void restoreCatalog();
    Q_INVOKABLE void importBookList();
    Q_INVOKABLE void reset();
    Q_INVOKABLE void openShelfManagement();
    Q_INVOKABLE void openRestoreWizard();

private:
    QPointer<BackupActions> backup_;
    QPointer<ImportActions> import_;
    std::function<void(QString)> push_;
    AutoBackupStatus* status_ = nullptr;
    RollbackController* rollback_ = nullptr;
    std::function<void()> openWizard_;
};

// The migration wizard: import a book list, then organise the books on shelves.
class MigrationWizardController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")

public:
    MigrationWizardController(ImportActions& import, std::function<void(QString location)> push,
                              QObject* parent = nullptr);

    Q_INVOKABLE void importBookList();
    Q_INVOKABLE void openShelfManagement();

private:
    QPointer<ImportActions> import_;
    std::function<void(QString)> push_;
};

} // namespace vellumora
