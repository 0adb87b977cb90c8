#include "core/store/database.h"

#include "core/base/core_error.h"
#include "core/store/schema_migrations.h"
#include "core/store/sql/batched_log_vfs.h"
#include "core/store/sql/log_json.h"

#include <SQLiteCpp/Exception.h>

#include <sqlite3.h>

#include <cstring>

namespace vellumora::core::store {

namespace {
// Enough for the worker pool and the HTTP threads; more readers are opened when needed but not
// kept.
constexpr std::size_t kMaxIdleReaders = 16;
constexpr int kBusyTimeoutMs = 10'000;

// SQLite counts every allocation under one process-wide mutex unless told not to; the core
// reads none of those counts, and a bulk import made a few million allocations. Only possible
// before SQLite's first use in the process: later, the call is refused and nothing changes.
void withoutAllocationCounts()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}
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

Database::ReferenceChecks::ReferenceChecks(SQLite::Database& db, bool on) : db_(db), off_(!on)
{
    if (off_)
        db_.exec("PRAGMA foreign_keys = OFF");
}

Database::ReferenceChecks::~ReferenceChecks()
{
    if (!off_)
        return;
    try {
        db_.exec("PRAGMA foreign_keys = ON");
    } catch (const SQLite::Exception&) {
        // Outside a transaction the switch does not fail.
    }
}

Database::Lease::Lease(Database& o) : owner(o)
{
    {
        std::lock_guard lock(owner.poolMutex_);
        if (!owner.idleReaders_.empty()) {
            reader = std::move(owner.idleReaders_.back());
            owner.idleReaders_.pop_back();
        }
    }
    if (!reader.connection)
        reader = owner.openReader();
}

Database::Lease::~Lease()
{
    std::lock_guard lock(owner.poolMutex_);
    if (owner.idleReaders_.size() < kMaxIdleReaders)
        owner.idleReaders_.push_back(std::move(reader));
}

Database::StatementCache::~StatementCache()
{
    for (const auto& [sql, statement] : idle)
        sqlite3_finalize(statement);
}

thread_local Database::Reader* Database::currentReader_ = nullptr;

Database::ThisThreadsReader::ThisThreadsReader(Reader& reader) : before_(currentReader_)
{
    currentReader_ = &reader;
}

Database::ThisThreadsReader::~ThisThreadsReader()
{
    currentReader_ = before_;
}

ReusedStatement::ReusedStatement(SQLite::Database& connection, const std::string& sql)
{
    const Database::Reader* reader = Database::currentReader_;
    if (reader && reader->connection.get() == &connection) {
        cache_ = reader->statements.get();
        sql_ = sql;
        if (const auto it = cache_->idle.find(sql); it != cache_->idle.end()) {
            stmt_ = it->second;
            cache_->idle.erase(it);
            return;
        }
    }
    if (sqlite3_prepare_v3(connection.getHandle(), sql.c_str(), static_cast<int>(sql.size()),
                           cache_ ? SQLITE_PREPARE_PERSISTENT : 0, &stmt_, nullptr) != SQLITE_OK)
        throw SQLite::Exception(connection.getHandle(), sqlite3_errcode(connection.getHandle()));
}

ReusedStatement::~ReusedStatement()
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    // Kept unless the same statement is already kept (one used inside another's use).
    if (!cache_ || !cache_->idle.emplace(std::move(sql_), stmt_).second)
        sqlite3_finalize(stmt_);
}

Database::Database(std::filesystem::path file) : file_(std::move(file)) {}

void Database::onCatalogueChange(std::function<void(Database&)> listener)
{
    catalogueListener_ = std::move(listener);
}

Database::CatalogueNotice::~CatalogueNotice()
{
    if (!due || !db.catalogueListener_)
        return;
    try {
        db.catalogueListener_(db);
    } catch (...) {
        // Only a notice: the write itself is done.
    }
}

void Database::noticeRowChange(void* database, int operation, const char*, const char* table,
                               long long)
{
    if (operation == SQLITE_INSERT && std::strcmp(table, "catalog_journal") == 0)
        static_cast<Database*>(database)->catalogueChanged_ = true;
}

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

void Database::releaseWriterCache()
{
    std::lock_guard lock(writeMutex_);
    sqlite3_db_release_memory(writer_->getHandle());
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

Database::Reader Database::openReader()
{
    // A reader is leased to one thread at a time, so SQLite need not lock it around every call
    // (a whole-catalogue read makes a few million of them).
    auto reader = std::make_unique<SQLite::Database>(
        file_.string(), SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX, kBusyTimeoutMs);
    // No memory map: a whole-catalogue list read through a map faulted in most of the file (the
    // operation log's pages lie between the books'), 170 MB of a 100k-book library resident for
    // as long as the connection lived, and it read no faster than through the page cache.
    return Reader{std::move(reader), std::make_unique<StatementCache>()};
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
        withoutAllocationCounts();
        std::shared_ptr<Database> db(new Database(file));
        // Every use of the writer holds writeMutex_, so SQLite need not lock it around each call;
        // and its write-ahead log is written in large batches: the commit of a whole catalogue
        // otherwise writes each of its pages to the log with two system calls.
        db->writer_ = std::make_unique<SQLite::Database>(
            file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX,
            kBusyTimeoutMs, batchedLogVfs());
        db->writer_->exec("PRAGMA journal_mode = WAL");
        // WAL with NORMAL keeps every committed transaction across a crash of the process; only a
        // power loss may drop the last ones.
        db->writer_->exec("PRAGMA synchronous = NORMAL");
        db->writer_->exec("PRAGMA foreign_keys = ON");
        // Statement journals and temporary tables in memory: inside a long transaction every
        // statement that fires a trigger otherwise writes its journal to a temporary file.
        db->writer_->exec("PRAGMA temp_store = MEMORY");
        addLogJsonObject(db->writer_->getHandle());
        migrateSchema(*db->writer_);
        sqlite3_update_hook(db->writer_->getHandle(), &Database::noticeRowChange, db.get());
        return db;
    } catch (const CoreError&) {
        throw;
    } catch (const std::exception& e) {
        throw CoreError("Cannot open the database at " + file.string() + ": " + e.what());
    }
}

} // namespace vellumora::core::store
