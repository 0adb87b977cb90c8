#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace vellumora {

class PreferenceStore;

// Loads the native core, settles where the database lives, opens it in the core and tells the
// core the hub address. The database lives in the application data folder; installations that
// kept it in the documents folder are moved once ("db_migration_completed_v1").
class PlatformInitializer
{
public:
    static constexpr const char* kDatabaseFileName = "vellumora.db";
    static constexpr const char* kMigrationDoneKey = "db_migration_completed_v1";
    static constexpr const char* kAsideSuffix = ".superseded";
    static constexpr const char* kTemporarySuffix = ".migrating";

    struct Folders
    {
        QString documents; // the old home of the database
        QString support;   // the application data folder
    };
    static Folders standardFolders();

    PlatformInitializer(PreferenceStore& prefs, Folders folders);

    // True when the core is loaded, the database open and the hub address set; false (logged
    // "FFI Initialization Error: ") on any failure. Never throws.
    QCoro::Task<bool> initializePlatform();

    // The database path to open, after the one-time move from the old location.
    QString resolveDatabasePath();
    // The path initializePlatform() opened; empty before, or when it failed before opening.
    const QString& databasePath() const { return databasePath_; }

    // Copies the database and its companions ("-wal", "-shm", "-journal") to the new path: each
    // to a temporary name first, checked by size, then renamed into place, the main file last.
    // Any failure removes every copy and answers false. Never overwrites a database.
    bool migrateDatabase(const QString& oldPath, const QString& newPath);
    // Removes the old database and its companions; failures are logged.
    void deleteOldFiles(const QString& oldPath);
    // Renames the old database and its companions out of the way (suffix ".superseded"),
    // never over an existing file.
    void moveAside(const QString& oldPath);

    // The name the default library name is built from: the machine's host name (the system
    // offers no product name of the device); none when it is not known. Never throws.
    static QCoro::Task<std::optional<QString>> getDeviceName();

    static const char* const kCompanionSuffixes[3];

private:
    PreferenceStore& prefs_;
    Folders folders_;
    QString databasePath_;
};

} // namespace vellumora
