#include "core/backup/sqlite_copy.h"

#include "core/base/core_error.h"
#include "core/store/sql/batched_log_vfs.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace vellumora::core::backup {

namespace {

constexpr int kBusyTimeoutMs = 30'000;

// One step copies everything: the source keeps one read transaction for the whole copy, so the
// copy is a snapshot, and the target gets one write transaction.
// Answers the number of pages copied.
int runBackup(SQLite::Database& from, SQLite::Database& to, const std::string& what)
{
    sqlite3_backup* backup = sqlite3_backup_init(to.getHandle(), "main", from.getHandle(), "main");
    if (!backup)
        throw CoreError("Cannot " + what + ": " + sqlite3_errmsg(to.getHandle()));
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    int rc = SQLITE_OK;
    while (true) {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) ||
            std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const int pages = sqlite3_backup_pagecount(backup);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw CoreError("Cannot " + what + ": " + sqlite3_errstr(rc));
    return pages;
}

} // namespace

SQLite::Database openConnection(const std::filesystem::path& file, Access access, bool bulkWriter)
{
    SQLite::Database db(file.string(),
                        (access == Access::ReadOnly
                             ? SQLite::OPEN_READONLY
                             : SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) |
                            (bulkWriter ? SQLite::OPEN_NOMUTEX : 0),
                        kBusyTimeoutMs, bulkWriter ? store::batchedLogVfs() : "");
    // No memory mapping for the sources of whole-file copies: measured, page reads copy faster.
    if (access == Access::ReadOnly)
        return db;
    db.exec("PRAGMA foreign_keys = ON");
    if (access == Access::Scratch) {
        db.exec("PRAGMA journal_mode = OFF");
        db.exec("PRAGMA synchronous = OFF");
    }
    return db;
}

SQLite::Database openWithAttached(const std::filesystem::path& file, Access access,
                                  const std::filesystem::path& other, const std::string& schema,
                                  bool bulkWriter)
{
    auto db = openConnection(file, access, bulkWriter);
    SQLite::Statement attach(db, "ATTACH DATABASE ? AS " + schema);
    attach.bind(1, other.string());
    attach.exec();
    return db;
}

void snapshotDatabase(const std::filesystem::path& source, const std::filesystem::path& target,
                      const std::function<void(SQLite::Database&)>& adjust)
{
    auto from = openConnection(source, Access::ReadOnly);
    auto to = openConnection(target, Access::Scratch);
    const int pages = runBackup(from, to, "copy the database " + source.string());
    // The copied first page still says WAL; make the copy a self-contained single file, then go
    // on without a journal.
    to.exec("PRAGMA journal_mode = DELETE");
    to.exec("PRAGMA journal_mode = OFF");
    if (to.execAndGet("PRAGMA page_count").getInt() != pages)
        throw CoreError("The copy of " + source.string() + " is incomplete");
    if (adjust)
        adjust(to);
}

int schemaVersionOf(SQLite::Database& db)
{
    return db.execAndGet("PRAGMA user_version").getInt();
}

void checkIntegrity(SQLite::Database& db, const std::string& what)
{
    std::string verdict;
    try {
        verdict = db.execAndGet("PRAGMA quick_check").getString();
    } catch (const std::exception& e) {
        throw CoreError(what + " is not a sound database: " + e.what());
    }
    if (verdict != "ok")
        throw CoreError(what + " is not a sound database: " + verdict);
}

} // namespace vellumora::core::backup
