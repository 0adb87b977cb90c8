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

    // The identity this device knows the row of `identity` by: another when device sync made
    // the two one (device_sync_matched), else itself.
    std::string resolve(const std::string& identity);
    // From now on `identity` names the row of `sameAs`.
    void match(const std::string& identity, const std::string& sameAs);

    // The row of `identity` in `table`; none when there is none here.
    std::optional<Found> find(const SyncedTable& table, const std::string& identity);
    // The row as this device's operation log last held it when it deleted it here; none when
    // the log records no such delete. By identity, or by this device's number of the row (a row
    // deleted with its parent names that parent by number only).
    std::optional<CarriedRow> deletedRow(const SyncedTable& table, const std::string& identity);
    std::optional<std::pair<std::string, CarriedRow>> deletedRowNumbered(const SyncedTable& table,
                                                                         std::int64_t number);
    // The row of `identity` as the latest operation waiting for review carries it (an insert's
    // or an update's new row): how a linked device has it now.
    std::optional<CarriedRow> waitingRow(const SyncedTable& table, const std::string& identity);
    // What a column referring to `table` holds for the row of `identity`: its number (its key
    // for a table keyed by text); none when the row is not here.
    std::optional<RowJson> keyOf(const SyncedTable& table, const std::string& identity);
    // The entity type of a row of another synced table that has `identity`.
    std::optional<std::string> elsewhere(const SyncedTable& table, const std::string& identity);
    // Whether this device's operation log records deleting the row of `identity` (the log is
    // the user's to clear: a row deleted before that is taken as unknown).
    bool deletedHere(const SyncedTable& table, const std::string& identity);
    // The row of `identity` as a linked device sent it when the user rejected it here; none when
    // no rejection of it is kept (device_sync_rejected).
    std::optional<CarriedRow> rejectedRow(const SyncedTable& table, const std::string& identity);
    // Keeps the row a rejected insert carries, for what refers to it later; forgets it again.
    void rejected(const CarriedOperation& operation);
    void forgetRejected(const std::string& identity);

    // The rows of this device that would go with deleting the row `id` of `table`, by entity
    // type, and whether an active loan is among them (or is the row).
    struct GoesWith
    {
        std::map<std::string, std::int64_t> counts;
        bool activeLoan = false;
    };
    GoesWith goesWith(const SyncedTable& table, std::int64_t id);

    // The review's words for a row of `table`: "entity_type" and, as far as they are known here
    // (or were, before this device deleted them, or come with an operation waiting), "title" and
    // "author" (of the book, or of its book), "name" (a contact, a shelf, a collection, a loan's
    // contact), "path" (a shelf's names from the top, " > " between them) and "display", a short
    // English line.
    RowJson words(const SyncedTable& table, const CarriedRow& row);
    // What names the row a reference of `table`'s `column` holds `identity` of: a shelf's path,
    // a book's title, a contact's name, a copy's book title; null for none or one not known here.
    RowJson referenceWords(const SyncedTable& table, const std::string& column,
                           const RowJson& identity);

    SQLite::Database& connection() { return db_; }

    // `sql` prepared once for the life of this object, reset and without bindings; for the
    // writers of the same transaction too.
    SQLite::Statement& statement(const std::string& sql);

private:
    // The row a reference of `row` names: here, as this device deleted it (`fromLog` says so;
    // given true, `row` holds this device's numbers), as an operation waiting here brings it, or
    // as it came when the user rejected it here.
    std::optional<CarriedRow> referenced(const SyncedTable& from, const CarriedRow& row,
                                         const std::string& column, const SyncedTable** table,
                                         bool* fromLog);

    SQLite::Database& db_;
    const SyncedTables& tables_;
    std::map<std::string, std::unique_ptr<SQLite::Statement>> statements_;
    std::map<std::string, std::string> findSql_; // by table
    // Whether device_sync_matched holds a row (read once; every match made here sets it).
    std::optional<bool> matches_;
};

// A column's value as JSON (what a payload holds for it).
RowJson columnJson(const SQLite::Column& column);
// Whether a payload value and another (read here, or carried) are the same stored value.
bool sameValue(const RowJson& a, const RowJson& b);

} // namespace vellumora::core::devices
