#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

class AutoBackupStatus;
class BackupActions;
class ImportActions;

// The backup and data group of the settings: the automatic backups' status card at its top,
// then a button per action of the window (they outlive the page), the restore wizard and the
// migration wizard.
class BackupGroupController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    Q_PROPERTY(vellumora::AutoBackupStatus* status READ status CONSTANT)

public:
    // The group takes the status card over; `openWizard` opens the restore wizard without an
    // archive.
    BackupGroupController(BackupActions& backup, ImportActions& import,
                          std::function<void(QString location)> push,
                          AutoBackupStatus* status = nullptr, std::function<void()> openWizard = {},
                          QObject* parent = nullptr);

    AutoBackupStatus* status() const { return status_; }

    Q_INVOKABLE void fullBackup();
    Q_INVOKABLE void exportCatalog();
    Q_INVOKABLE void restoreCatalog();
    Q_INVOKABLE void importBookList();
    Q_INVOKABLE void reset();
    Q_INVOKABLE void openMigrationWizard();
    Q_INVOKABLE void openRestoreWizard();

private:
    QPointer<BackupActions> backup_;
    QPointer<ImportActions> import_;
    std::function<void(QString)> push_;
    AutoBackupStatus* status_ = nullptr;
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
