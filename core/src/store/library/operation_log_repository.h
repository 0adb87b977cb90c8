#pragma once

#include "core/store/database.h"
#include "protocol/records/operation_log_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::store {

// What the log viewer narrows the log to. Every filter that is set must hold (they combine with
// AND); an unset one does not filter.
struct OperationLogFilter
{
    std::optional<std::string> entityType; // exact name, as operationLogEntityTypes answers it
    std::optional<std::string> operation;  // "INSERT", "UPDATE" or "DELETE"
    std::optional<std::string> status;     // "pending", "applied", "failed" or "skipped"
    // Found in the entity type, the payload or the error message, as a substring, ignoring case
    // (the case folding of the catalogue, store/text_fold.h). Empty means no search.
    std::optional<std::string> search;
};

// Reads the operation log. The log itself is written by triggers on the user-data tables (see
// store/schema_sql.h), inside the transaction of each write, so every writer logs and a write that
// rolls back leaves no entry.
class OperationLogRepository
{
public:
    static constexpr std::uint64_t kDefaultPageSize = 50;
    // A page never holds more entries than this, whatever the caller asks: a page is meant for
    // one screen, and the whole log of a large library does not belong in one reply.
    static constexpr std::uint64_t kMaxPageSize = 500;

    explicit OperationLogRepository(Database& db) : db_(db) {}

    // One page of the filtered log, newest first: the entries from pageIndex × pageSize on, at
    // most pageSize of them. An absent index is the first page, an absent size kDefaultPageSize.
    std::vector<protocol::CoreOperationLogEntry> list(const OperationLogFilter& filter,
                                                      std::optional<std::uint64_t> pageIndex,
                                                      std::optional<std::uint64_t> pageSize) const;

    // How many entries of the whole log the filter leaves (every page together).
    std::uint64_t count(const OperationLogFilter& filter) const;

    // The entity type names present in the log, sorted.
    std::vector<std::string> entityTypes() const;

    // Counters of the whole log; `today` counts the entries since 00:00 UTC of the current day.
    protocol::CoreOperationLogStats stats() const;

    // Empties the log inside the caller's write transaction (the library reset).
    static void clear(SQLite::Database& db);

private:
    Database& db_;
};

} // namespace vellumora::core::store
