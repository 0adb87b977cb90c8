/*
 * Brings up the native core at start and decides which database file it opens. The path is settled
 * first, since files may be copied, renamed or deleted on the way, and only then is the backend
 * opened and given the hub address. A stored preference marks the move from the documents folder
 * as done, after which the disk is not examined again. A failed move leaves that mark unset and
 * the old file in use, so the next start tries again.
 */
#include "ui/frame/startup/platform_initializer.h"

#include "services/api/api_service.h"
#include "services/preference_store.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"
#include "utils/debug_log.h"

#include <QDebug>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <algorithm>

namespace vellumora {

// The companion names SQLite uses beside a database. They move with the main file, because a
// write-ahead log or journal can hold changes the main file lacks.
const char* const PlatformInitializer::kCompanionSuffixes[3] = {"-wal", "-shm", "-journal"};

namespace {

using vellumora::logging::log;

} // namespace

PlatformInitializer::Folders PlatformInitializer::standardFolders()
{
    return {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)};
}

// The store is kept by reference and must outlive this object. Passing the folders in lets a
// caller use other places than the standard ones.
PlatformInitializer::PlatformInitializer(PreferenceStore& prefs, Folders folders)
    : prefs_(prefs), folders_(std::move(folders))
{
}

QCoro::Task<bool> PlatformInitializer::initializePlatform()
{
    // An exception from an awaited call is rethrown at its co_await, so this block covers the
    // asynchronous steps too.
    try {
        log("FFI: Starting NativeLib.init()...");
        auto& lib = native::NativeLib::instance();
        // A repeated call skips loading and goes on to the path and the backend.
        if (!lib.isInitialised())
            lib.init();
        log("FFI: NativeLib.init() succeeded");
        const QString path = resolveDatabasePath();
        log("FFI: Calling initBackend...");
        const std::string status = co_await native::initBackend(path.toStdString());
        // Set only once the backend has opened the file. If setting the hub address then fails,
        // the answer is false but the path stays known.
        databasePath_ = path;
        log("FFI Backend initialized: " + QString::fromStdString(status));
        co_await native::setHubUrlFfi(ApiService::hubUrl().toStdString());
        log("FFI: useFfi set to TRUE");
        co_return true;
    } catch (const std::exception& e) {
        log("FFI Initialization Error: " + QString::fromStdString(e.what()));
        co_return false;
    }
}

QString PlatformInitializer::resolveDatabasePath()
{
    const QString name = QString::fromLatin1(kDatabaseFileName);
    const QString newPath = folders_.support + '/' + name;
    // A missing preference counts as not done.
    if (prefs_.getBool(kMigrationDoneKey).value_or(false))
        return newPath;
    const QString oldPath = folders_.documents + '/' + name;
    log("DB Migration: Old path: " + oldPath);
    log("DB Migration: New path: " + newPath);

    if (oldPath == newPath) {
        log("DB Migration: Paths are identical, no migration needed");
    } else {
        // Only the main files decide the case; companions on their own do not.
        const bool oldExists = QFileInfo::exists(oldPath);
        const bool newExists = QFileInfo::exists(newPath);
        if (oldExists && newExists) {
            // The new database is the one in use since an earlier start: keep it, never copy
            // over it, and set the old one aside.
            log("DB Migration: Both databases exist, keeping the new one and setting the old "
                "one aside");
            moveAside(oldPath);
        } else if (oldExists) {
            log("DB Migration: Migrating from old to new path...");
            if (!migrateDatabase(oldPath, newPath)) {
                log("DB Migration: Migration failed, falling back to old path");
                // Returns without setting the mark, which is what makes the next start try again.
                return oldPath;
            }
            log("DB Migration: Migration successful");
            // Only after every copy is in place. A file that cannot be deleted is just logged, and
            // the move still counts as done.
            deleteOldFiles(oldPath);
        } else if (newExists) {
            log("DB Migration: No old DB, using existing DB at new path");
        } else {
            log("DB Migration: Fresh install, using new path");
        }
    }
    // Reached by each outcome except a failed move, including a fresh install.
    prefs_.setBool(kMigrationDoneKey, true);
    return newPath;
}

bool PlatformInitializer::migrateDatabase(const QString& oldPath, const QString& newPath)
{
    const QString temp = QString::fromLatin1(kTemporarySuffix);
    // The entry without a suffix stands for the main file and must stay first, since the rotation
    // below moves exactly one entry to the end.
    QStringList suffixes{QString()};
    for (const char* suffix : kCompanionSuffixes) {
        if (QFileInfo::exists(oldPath + suffix))
            suffixes << QString::fromLatin1(suffix);
    }
    QStringList copied;  // temporary copies
    QStringList renamed; // final companion files in place
    // Removes only what this call created, under its current name. The old files are not touched,
    // so a failure leaves the old database usable.
    const auto undo = [&] {
        for (const QString& file : copied + renamed)
            QFile::remove(file);
    };

    if (!QDir().mkpath(QFileInfo(newPath).absolutePath())) {
        log("DB Migration: Copy failed: cannot create " + QFileInfo(newPath).absolutePath());
        return false;
    }
    for (const QString& suffix : suffixes) {
        const QString from = oldPath + suffix;
        const QString target = newPath + suffix;
        // An existing companion stops the move as well, so no foreign log ends up beside the
        // copied database.
        if (QFileInfo::exists(target)) {
            log("DB Migration: Copy failed: " + target + " already exists");
            undo();
            return false;
        }
        // QFile::copy() refuses to overwrite, so a leftover would make each later attempt fail.
        QFile::remove(target + temp); // a leftover of an interrupted attempt
        QFile source(from);
        if (!source.copy(target + temp)) {
            log(suffix.isEmpty() ? "DB Migration: Copy failed: " + source.errorString()
                                 : "DB Migration: Failed to copy companion " + suffix + ": " +
                                       source.errorString());
            undo();
            return false;
        }
        // Listed before the size check, so that a short copy is removed by the undo.
        copied << target + temp;
        if (QFileInfo(target + temp).size() != QFileInfo(from).size()) {
            log("DB Migration: Verification failed — size mismatch" +
                (suffix.isEmpty() ? QString() : " (" + suffix + ")"));
            undo();
            return false;
        }
        if (!suffix.isEmpty())
            log("DB Migration: Copied companion " + suffix);
    }
    // Companions first, the main file last: a database at the new path is always complete.
    std::rotate(suffixes.begin(), suffixes.begin() + 1, suffixes.end());
    // With a log present, the order is now "-wal" and then the main file. A stop in between leaves
    // no main file at the new path.
    for (const QString& suffix : suffixes) {
        const QString target = newPath + suffix;
        // QFile::rename() does not replace an existing file, so a target that appeared meanwhile
        // makes this fail.
        if (!QFile::rename(target + temp, target)) {
            log("DB Migration: Copy failed: cannot rename the copy to " + target);
            undo();
            return false;
        }
        // Moved from one list to the other, because undo must now delete the final name instead of
        // the temporary one.
        copied.removeOne(target + temp);
        renamed << target;
    }
    return true;
}

void PlatformInitializer::deleteOldFiles(const QString& oldPath)
{
    QStringList files{oldPath};
    for (const char* suffix : kCompanionSuffixes)
        files << oldPath + suffix;
    for (const QString& file : files) {
        if (!QFileInfo::exists(file))
            continue;
        // An object instead of the static call, so the reason for a failure can be logged.
        QFile f(file);
        if (f.remove())
            log("DB Migration: Deleted old file " + file);
        else
            log("DB Migration: Failed to delete " + file + ": " + f.errorString());
    }
}

void PlatformInitializer::moveAside(const QString& oldPath)
{
    QStringList files{oldPath};
    for (const char* suffix : kCompanionSuffixes)
        files << oldPath + suffix;
    const QString aside = QString::fromLatin1(kAsideSuffix);
    for (const QString& file : files) {
        if (!QFileInfo::exists(file))
            continue;
        // The suffix follows the whole file name, as in "vellumora.db-wal.superseded". If that is
        // taken, "vellumora.db-wal.superseded2" is tried, then 3 and so on.
        QString target = file + aside;
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = file + aside + QString::number(n);
        if (QFile::rename(file, target))
            log("DB Migration: Set aside old file " + file + " as " + target);
        else
            log("DB Migration: Failed to set aside " + file);
    }
}

QCoro::Task<std::optional<QString>> PlatformInitializer::getDeviceName()
{
    // The system names its own release ("Debian GNU/Linux 12 (bookworm)"), never the machine:
    // there is no product name of the device to ask for, and its host name names it instead.
    log("_getDeviceName error: this system has no product name for the device");
    // The message above is logged on each call, even when a host name is found.
    const QString host = QSysInfo::machineHostName();
    if (!host.isEmpty())
        co_return host;
    co_return std::nullopt;
}

} // namespace vellumora
