#pragma once

// Whole-database copies through SQLite's online backup: a consistent snapshot of a live WAL
// database (never a copy of its files). Putting a library in place of the live one is a file swap
// (live_swap.h).

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace vellumora::core::backup {

enum class Access {
    ReadOnly,
    ReadWrite,
    // A private temporary file of the backup code: no journal and no syncing (a crash leaves a
    // file that is thrown away anyway).
    Scratch,
};

// Opens a library file for the backup code's own work on it (busy timeout, foreign keys on).
// `bulkWriter`: only the calling thread uses the connection, for large write transactions: it
// takes no locks of its own, and its write-ahead log is written in large batches (batchedLogVfs).
SQLite::Database openConnection(const std::filesystem::path& file, Access access,
                                bool bulkWriter = false);

// The same, with the database `other` attached as `schema` (a name of ours, never outside input).
SQLite::Database openWithAttached(const std::filesystem::path& file, Access access,
                                  const std::filesystem::path& other, const std::string& schema,
                                  bool bulkWriter = false);

// Copies the database at `source` (it may be open and written elsewhere) to a new file `target`
// as a single-file (rollback journal) database. The copy is one read transaction of the source;
// it is checked to hold every page of the source. `adjust`, when given, works on the copy before
// it is closed. Nothing is synced: the caller syncs a copy that must survive a crash.
void snapshotDatabase(const std::filesystem::path& source, const std::filesystem::path& target,
                      const std::function<void(SQLite::Database&)>& adjust = {});

// PRAGMA user_version of a file (its schema version).
int schemaVersionOf(SQLite::Database& db);

// Refuses a file SQLite does not accept as a sound database.
void checkIntegrity(SQLite::Database& db, const std::string& what);

} // namespace vellumora::core::backup
