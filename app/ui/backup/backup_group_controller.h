#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

class BackupActions;
class ImportActions;

// The backup and data group of the settings: each button starts one action of the window (they
// outlive the page) or opens the migration wizard.
class BackupGroupController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")

public:
    BackupGroupController(BackupActions& backup, ImportActions& import,
                          std::function<void(QString location)> push, QObject* parent = nullptr);

    Q_INVOKABLE void fullBackup();
    Q_INVOKABLE void exportCatalog();
    Q_INVOKABLE void restoreCatalog();
    Q_INVOKABLE void importBookList();
    Q_INVOKABLE void reset();
    Q_INVOKABLE void openMigrationWizard();

private:
    QPointer<BackupActions> backup_;
    QPointer<ImportActions> import_;
    std::function<void(QString)> push_;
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
