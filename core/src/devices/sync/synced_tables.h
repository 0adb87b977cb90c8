#pragma once

#include <SQLiteCpp/Database.h>

#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::devices {

// A column of a synced table that refers to a row of a synced table; operations carry the
// identity of that row (store::LogPayload::referencePrefix), never its number.
struct SyncedReference
{
    std::string column;
    std::string table;
};

// A table whose changes the operation log records, as device sync sees it: the entity type its
// log entries carry, the columns their payloads hold, how a row is keyed and identified.
struct SyncedTable
{
    std::string table;
    std::string entityType;
    // The columns of the payload, in their order ("id", the sender's number, included).
    std::vector<std::string> columns;
    // Empty for tables keyed by their integer "id"; else the text key column ("_str_id" in the
    // payload), which is then the row's identity.
    std::string textIdColumn;
    // The column of the row's identity (store::kIdentityColumn or the text key); empty for a
    // table whose log entries carry none.
    std::string identityColumn;
    std::vector<SyncedReference> references;

    const std::string& keyColumn() const;
    bool hasIdentity() const { return !identityColumn.empty(); }
    const SyncedReference* referenceOf(const std::string& column) const;
    // A column whose value belongs to the installation that holds the row: its numbers (the row's
    // own, and those of the rows it refers to, which travel as identities instead), its place on
    // this library's shelf, the library row and the connected library it names. Never taken from
    // another device's row, never compared with it.
    bool isLocalColumn(const std::string& column) const;
    // The columns another device's row gives this one's: every payload column but the local ones,
    // the references included.
    std::vector<std::string> sharedColumns() const;
    // A shared column that only says when the row last changed: it never makes two rows
    // differ, and a change written here keeps the later of both times.
    static bool isBookkeeping(const std::string& column) { return column == "updated_at"; }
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
    const SyncedTable* byTable(const std::string& table) const;

    // The description read from an insert trigger's SQL; none when it is not one of ours. The
    // tables that references name are read from the schema when `connection` is given.
    static std::optional<SyncedTable> fromTrigger(const std::string& table, const std::string& sql,
                                                  SQLite::Database* connection = nullptr);

private:
    std::vector<SyncedTable> tables_;
};

// A table or column name for SQL: double-quoted, inner quotes doubled. Names come from our own
// schema, never from a request.
std::string quoteIdentifier(const std::string& name);

} // namespace vellumora::core::devices
