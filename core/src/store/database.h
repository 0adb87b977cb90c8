#pragma once

#include <SQLiteCpp/Database.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

struct sqlite3_stmt;

namespace vellumora::core::store {

// The core's SQLite file. Calls and HTTP requests arrive on many threads at once, so the file is
// opened in WAL mode with one writer connection (writes are serialised here, never left to
// SQLITE_BUSY) and a pool of read-only connections (readers never wait for the writer).
//
// Repositories get a Database& and use read() or write(); helpers that must join a caller's
// transaction take the SQLite::Database& that read()/write() hand out. write() does not nest.
class Database
{
public:
    // Opens the file (creating it and its folder when needed) and brings the schema up to date.
    // Throws CoreError with the reason when the file cannot be opened or migrated.
    static std::shared_ptr<Database> open(const std::filesystem::path& file);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::filesystem::path& file() const { return file_; }

    // Called after each committed write that changed the catalogue (a book or a copy added,
    // changed or removed: what the catalogue journal records), on the writing thread once the
    // write lock is released. Set it before the database is shared; it must not throw.
    void onCatalogueChange(std::function<void(Database&)> listener);

    // Copies the write-ahead log into the database file on a thread of its own, as after a bulk
    // write: for a large transaction that another connection of the core committed without the
    // automatic checkpoint (a merge restore), so that no later write of the core pays for it.
    void checkpointSoon();

    // Runs `work(connection)` inside one read transaction, so that everything it reads comes from
    // the same snapshot.
    template <class F> std::invoke_result_t<F&, SQLite::Database&> read(F&& work)
    {
        Lease lease(*this);
        const ThisThreadsReader reusing(lease.reader);
        Transaction tx(*lease.reader.connection, "BEGIN");
        if constexpr (std::is_void_v<std::invoke_result_t<F&, SQLite::Database&>>) {
            work(*lease.reader.connection);
            tx.commit();
        } else {
            auto result = work(*lease.reader.connection);
            tx.commit();
            return result;
        }
    }

    // Runs `work(connections)` with `n` (≥ 1) read-only connections, each inside a read
    // transaction of one and the same snapshot, for one read split between threads (a connection
    // serves one thread at a time). The transactions begin while no write can commit.
    template <class F> void readTogether(std::size_t n, F&& work)
    {
        std::vector<std::unique_ptr<Lease>> leases;
        std::vector<std::unique_ptr<Transaction>> transactions;
        std::vector<SQLite::Database*> connections;
        for (std::size_t i = 0; i < n; ++i) {
            leases.push_back(std::make_unique<Lease>(*this));
            connections.push_back(leases.back()->reader.connection.get());
        }
        {
            std::lock_guard lock(writeMutex_);
            for (SQLite::Database* connection : connections)
                transactions.push_back(beginSnapshot(*connection));
        }
        work(connections);
        for (auto& tx : transactions)
            tx->commit();
    }

    // Runs `work(connection)` on the writer inside an immediate transaction; commits when it
    // returns, rolls back when it throws.
    template <class F> std::invoke_result_t<F&, SQLite::Database&> write(F&& work)
    {
        return writeWith(true, std::forward<F>(work));
    }

    // A write of tens of megabytes at once (a bulk import): committed without SQLite's automatic
    // checkpoint, which would copy the whole log into the database file there and then (several
    // hundred milliseconds at that size); the copy is made right after on a thread of its own, so
    // the caller answers first. The pages it cached are let go when it ends.
    template <class F> std::invoke_result_t<F&, SQLite::Database&> writeBulk(F&& work)
    {
        return bulkWriteWith(true, std::forward<F>(work));
    }

    // As writeBulk, with the writer's enforcement of the references between rows off for the
    // length of the transaction: emptying a table is then one step instead of a delete per row,
    // and rows go in without a look-up per reference. `work` answers for the references itself:
    // it does what the ON DELETE actions would have done, and checks the rows it leaves (PRAGMA
    // foreign_key_check) before it returns.
    template <class F>
    std::invoke_result_t<F&, SQLite::Database&> writeBulkUncheckedReferences(F&& work)
    {
        return bulkWriteWith(false, std::forward<F>(work));
    }

private:
    explicit Database(std::filesystem::path file);

    template <class F>
    std::invoke_result_t<F&, SQLite::Database&> bulkWriteWith(bool checkReferences, F&& work)
    {
        setAutoCheckpoint(false);
        struct Resume
        {
            Database& db;
            ~Resume()
            {
                db.setAutoCheckpoint(true);
                db.releaseWriterCache();
                db.checkpointSoon();
            }
        } resume{*this};
        return writeWith(checkReferences, std::forward<F>(work));
    }

    template <class F>
    std::invoke_result_t<F&, SQLite::Database&> writeWith(bool checkReferences, F&& work)
    {
        CatalogueNotice notice(*this); // told after the lock below is released
        std::lock_guard lock(writeMutex_);
        catalogueChanged_ = false;
        const ReferenceChecks checks(*writer_, checkReferences);
        Transaction tx(*writer_, "BEGIN IMMEDIATE");
        if constexpr (std::is_void_v<std::invoke_result_t<F&, SQLite::Database&>>) {
            work(*writer_);
            tx.commit();
            notice.due = catalogueChanged_;
        } else {
            auto result = work(*writer_);
            tx.commit();
            notice.due = catalogueChanged_;
            return result;
        }
    }
    void setAutoCheckpoint(bool on);
    // The pages the writer keeps cached, given back (a bulk write filled its cache).
    void releaseWriterCache();

    // The connection's foreign key enforcement, off while it lives when `on` is false (outside a
    // transaction only: SQLite ignores the switch inside one).
    class ReferenceChecks
    {
    public:
        ReferenceChecks(SQLite::Database& db, bool on);
        ~ReferenceChecks();
        ReferenceChecks(const ReferenceChecks&) = delete;
        ReferenceChecks& operator=(const ReferenceChecks&) = delete;

    private:
        SQLite::Database& db_;
        bool off_;
    };

    // Rolls back unless committed.
    class Transaction
    {
    public:
        Transaction(SQLite::Database& db, const char* begin);
        ~Transaction();
        void commit();

    private:
        SQLite::Database& db_;
        bool open_ = true;
    };

    friend class ReusedStatement;

    // Tells the catalogue listener, when `due`, as it goes.
    struct CatalogueNotice
    {
        explicit CatalogueNotice(Database& owner) : db(owner) {}
        ~CatalogueNotice();
        CatalogueNotice(const CatalogueNotice&) = delete;
        CatalogueNotice& operator=(const CatalogueNotice&) = delete;
        Database& db;
        bool due = false;
    };
    // The writer's update hook: marks a write that added a catalogue journal row.
    static void noticeRowChange(void* database, int operation, const char* schema,
                                const char* table, long long rowid);

    // The statements kept with one read-only connection (see ReusedStatement), by their SQL.
    struct StatementCache
    {
        StatementCache() = default;
        StatementCache(const StatementCache&) = delete;
        StatementCache& operator=(const StatementCache&) = delete;
        ~StatementCache();
        std::unordered_map<std::string, sqlite3_stmt*> idle;
    };

    // A read-only connection of the pool and its statements, which go before it closes.
    struct Reader
    {
        std::unique_ptr<SQLite::Database> connection;
        std::unique_ptr<StatementCache> statements;
    };

    // A reader borrowed from the pool for the length of one read().
    struct Lease
    {
        explicit Lease(Database& owner);
        ~Lease();
        Database& owner;
        Reader reader;
    };

    // Marks the reader of this thread's innermost read() for ReusedStatement; the one of the
    // read around it again when it ends.
    class ThisThreadsReader
    {
    public:
        explicit ThisThreadsReader(Reader& reader);
        ~ThisThreadsReader();
        ThisThreadsReader(const ThisThreadsReader&) = delete;
        ThisThreadsReader& operator=(const ThisThreadsReader&) = delete;

    private:
        Reader* before_;
    };
    static thread_local Reader* currentReader_;

    Reader openReader();
    // A read transaction on `connection` whose snapshot is taken now (BEGIN alone takes it at
    // the first read).
    static std::unique_ptr<Transaction> beginSnapshot(SQLite::Database& connection);

    std::filesystem::path file_;
    std::mutex writeMutex_;
    std::unique_ptr<SQLite::Database> writer_;
    bool catalogueChanged_ = false; // under writeMutex_
    std::function<void(Database&)> catalogueListener_;
    std::mutex poolMutex_;
    std::vector<Reader> idleReaders_;
    std::mutex checkpointMutex_;
    std::thread checkpointer_;
    std::atomic<bool> checkpointDone_{true};
};

// A prepared statement of `sql` on `connection`. Inside a read() of this thread on that
// connection it is the connection's own, prepared once and kept for its next reads (a one-book
// page of the local API spent more time preparing its statements than running them); anywhere
// else it is prepared for this use alone. Reset, its bindings cleared, when it goes.
class ReusedStatement
{
public:
    ReusedStatement(SQLite::Database& connection, const std::string& sql);
    ~ReusedStatement();
    ReusedStatement(const ReusedStatement&) = delete;
    ReusedStatement& operator=(const ReusedStatement&) = delete;

    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    Database::StatementCache* cache_ = nullptr;
    std::string sql_;
};

} // namespace vellumora::core::store
