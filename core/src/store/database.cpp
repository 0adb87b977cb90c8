#include "core/store/database.h"

#include "core/base/core_error.h"
#include "core/store/schema_migrations.h"

#include <SQLiteCpp/Exception.h>

namespace vellumora::core::store {

namespace {
// Enough for the worker pool and the HTTP threads; more readers are opened when needed but not
// kept.
constexpr std::size_t kMaxIdleReaders = 16;
constexpr int kBusyTimeoutMs = 10'000;
} // namespace

Database::Transaction::Transaction(SQLite::Database& db, const char* begin) : db_(db)
{
    db_.exec(begin);
}

Database::Transaction::~Transaction()
{
    if (open_) {
        try {
            db_.exec("ROLLBACK");
        } catch (const SQLite::Exception&) {
            // The transaction may already be gone (SQLite rolls back on some errors itself).
        }
    }
}

void Database::Transaction::commit()
{
    db_.exec("COMMIT");
    open_ = false;
}

Database::Lease::Lease(Database& o) : owner(o)
{
    {
        std::lock_guard lock(owner.poolMutex_);
        if (!owner.idleReaders_.empty()) {
            connection = std::move(owner.idleReaders_.back());
            owner.idleReaders_.pop_back();
        }
    }
    if (!connection)
        connection = owner.openReader();
}

Database::Lease::~Lease()
{
    std::lock_guard lock(owner.poolMutex_);
    if (owner.idleReaders_.size() < kMaxIdleReaders)
        owner.idleReaders_.push_back(std::move(connection));
}

Database::Database(std::filesystem::path file) : file_(std::move(file)) {}

Database::~Database()
{
    std::lock_guard lock(checkpointMutex_);
    if (checkpointer_.joinable())
        checkpointer_.join();
}

void Database::setAutoCheckpoint(bool on)
{
    std::lock_guard lock(writeMutex_);
    try {
        writer_->exec(on ? "PRAGMA wal_autocheckpoint = 1000" : "PRAGMA wal_autocheckpoint = 0");
    } catch (const SQLite::Exception&) {
        // Only when the log is copied: the writes work either way.
    }
}

void Database::checkpointSoon()
{
    std::lock_guard lock(checkpointMutex_);
    if (checkpointer_.joinable()) {
        if (!checkpointDone_)
            return; // the one running copies this write too
        checkpointer_.join();
    }
    checkpointDone_ = false;
    checkpointer_ = std::thread([this] {
        {
            std::lock_guard write(writeMutex_);
            try {
                writer_->exec("PRAGMA wal_checkpoint(PASSIVE)");
            } catch (const SQLite::Exception&) {
                // A checkpoint that cannot run now runs with the next commit.
            }
        }
        checkpointDone_ = true;
    });
}

std::unique_ptr<SQLite::Database> Database::openReader()
{
    // A reader is leased to one thread at a time, so SQLite need not lock it around every call
    // (a whole-catalogue read makes a few million of them).
    auto reader = std::make_unique<SQLite::Database>(
        file_.string(), SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX, kBusyTimeoutMs);
    // No memory map: a whole-catalogue list read through a map faulted in most of the file (the
    // operation log's pages lie between the books'), 170 MB of a 100k-book library resident for
    // as long as the connection lived, and it read no faster than through the page cache.
    return reader;
}

std::unique_ptr<Database::Transaction> Database::beginSnapshot(SQLite::Database& connection)
{
    auto tx = std::make_unique<Transaction>(connection, "BEGIN");
    connection.execAndGet("SELECT count(*) FROM sqlite_schema");
    return tx;
}

std::shared_ptr<Database> Database::open(const std::filesystem::path& file)
{
    try {
        if (file.has_parent_path())
            std::filesystem::create_directories(file.parent_path());
        std::shared_ptr<Database> db(new Database(file));
        db->writer_ = std::make_unique<SQLite::Database>(
            file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_FULLMUTEX,
            kBusyTimeoutMs);
        db->writer_->exec("PRAGMA journal_mode = WAL");
        // WAL with NORMAL keeps every committed transaction across a crash of the process; only a
        // power loss may drop the last ones.
        db->writer_->exec("PRAGMA synchronous = NORMAL");
        db->writer_->exec("PRAGMA foreign_keys = ON");
        // Statement journals and temporary tables in memory: inside a long transaction every
        // statement that fires a trigger otherwise writes its journal to a temporary file.
        db->writer_->exec("PRAGMA temp_store = MEMORY");
        migrateSchema(*db->writer_);
        return db;
    } catch (const CoreError&) {
        throw;
    } catch (const std::exception& e) {
        throw CoreError("Cannot open the database at " + file.string() + ": " + e.what());
    }
}

} // namespace vellumora::core::store
