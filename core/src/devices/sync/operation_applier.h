#pragma once

#include "core/devices/sync/synced_tables.h"

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vellumora::core::devices {

// One operation as it travels between linked devices: as the sender's operation log recorded it.
struct SyncOperation
{
    std::int64_t id = 0; // its id in the sender's queue
    std::string entityType;
    std::int64_t entityId = 0;
    std::string operation; // "INSERT", "UPDATE" or "DELETE"
    std::optional<std::string> payload;
    std::string createdAt;
};

// Writes another device's operation into the user's tables. "INSERT" and "UPDATE" store the
// payload's row (created when missing, replaced when present: operations may arrive after the
// row was made or deleted here), "DELETE" removes the row. Only the columns the operation log
// records for the table are written, and only tables with log triggers can be named; everything
// from the payload is a bound value. Derived data is kept in step: a shelf's folded name, a
// book's subject index.
class OperationApplier
{
public:
    explicit OperationApplier(const SyncedTables& tables) : tables_(tables) {}

    // Runs inside the caller's transaction; throws CoreError with the reason the operation
    // cannot apply.
    void apply(SQLite::Database& connection, const SyncOperation& operation) const;

private:
    const SyncedTables& tables_;
};

} // namespace vellumora::core::devices
