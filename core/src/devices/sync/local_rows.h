#pragma once

#include "core/devices/sync/carried_operation.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vellumora::core::devices {

// This device's rows as device sync reads them: found by identity, in the shape operations carry
// them (the identities of the rows they refer to, not their numbers), with the words that name
// them. Statements are prepared once per table and kept for the life of the object, which lives
// inside one transaction of the caller.
class LocalRows
{
public:
    LocalRows(SQLite::Database& connection, const SyncedTables& tables);

    struct Found
    {
        std::int64_t id = 0; // the row's number here (its rowid)
        CarriedRow row;
    };

    // The row of `identity` in `table`; none when there is none here.
    std::optional<Found> find(const SyncedTable& table, const std::string& identity);
    // What a column referring to `table` holds for the row of `identity`: its number (its key
    // for a table keyed by text); none when the row is not here.
    std::optional<RowJson> keyOf(const SyncedTable& table, const std::string& identity);
    // The entity type of a row of another synced table that has `identity`.
    std::optional<std::string> elsewhere(const SyncedTable& table, const std::string& identity);
    // Whether this device's operation log records deleting the row of `identity` (the log is
    // the user's to clear: a row deleted before that is taken as unknown).
    bool deletedHere(const SyncedTable& table, const std::string& identity);

    // The rows of this device that would go with deleting the row `id` of `table`, by entity
    // type, and whether an active loan is among them (or is the row).
    struct GoesWith
    {
        std::map<std::string, std::int64_t> counts;
        bool activeLoan = false;
    };
    GoesWith goesWith(const SyncedTable& table, std::int64_t id);

    // The review's words for a row of `table`: "entity_type" and, as far as they are known here,
    // "title" and "author" (of the book, or of its book), "name" (a contact, a shelf, a
    // collection, a loan's contact) and "display", a short English line.
    RowJson words(const SyncedTable& table, const CarriedRow& row);

    // `sql` prepared once for the life of this object, reset and without bindings; for the
    // writers of the same transaction too.
    SQLite::Statement& statement(const std::string& sql);

private:
    std::optional<CarriedRow> referenced(const SyncedTable& from, const CarriedRow& row,
                                         const std::string& column, const SyncedTable** table);

    SQLite::Database& db_;
    const SyncedTables& tables_;
    std::map<std::string, std::unique_ptr<SQLite::Statement>> statements_;
    std::map<std::string, std::string> findSql_; // by table
};

// A column's value as JSON (what a payload holds for it).
RowJson columnJson(const SQLite::Column& column);
// Whether a payload value and another (read here, or carried) are the same stored value.
bool sameValue(const RowJson& a, const RowJson& b);

} // namespace vellumora::core::devices
