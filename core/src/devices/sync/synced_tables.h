#pragma once

#include <SQLiteCpp/Database.h>

#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::devices {

// A table whose changes the operation log records, as device sync sees it: the entity type its
// log entries carry, the columns their payloads hold and how a row is keyed.
struct SyncedTable
{
    std::string table;
    std::string entityType;
    std::vector<std::string> columns;
    // Empty for tables keyed by their integer "id"; else the text key column ("_str_id" in the
    // payload).
    std::string textIdColumn;

    const std::string& keyColumn() const;
};

// The tables device sync may read and write: exactly those that carry the operation log's
// insert trigger (store/schema_sql.h), described from that trigger, so a table joins device sync
// in the same schema step that gives it its log triggers. Parents come before the tables that
// refer to them.
class SyncedTables
{
public:
    static SyncedTables load(SQLite::Database& connection);

    const std::vector<SyncedTable>& all() const { return tables_; }
    const SyncedTable* byEntityType(const std::string& entityType) const;

    // The description read from an insert trigger's SQL; none when it is not one of ours.
    static std::optional<SyncedTable> fromTrigger(const std::string& table, const std::string& sql);

private:
    std::vector<SyncedTable> tables_;
};

// A table or column name for SQL: double-quoted, inner quotes doubled. Names come from our own
// schema, never from a request.
std::string quoteIdentifier(const std::string& name);

} // namespace vellumora::core::devices
