#include "core/devices/sync/synced_tables.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

namespace vellumora::core::devices {

namespace {

const std::string kIdColumn = "id";

// Orders the tables so that a table comes after every other synced table it refers to.
std::vector<SyncedTable> parentsFirst(SQLite::Database& db, std::vector<SyncedTable> tables)
{
    std::map<std::string, std::set<std::string>> parents;
    for (const auto& table : tables) {
        SQLite::Statement keys(db, "SELECT \"table\" FROM pragma_foreign_key_list(?)");
        keys.bind(1, table.table);
        while (keys.executeStep()) {
            const auto parent = keys.getColumn(0).getString();
            if (parent != table.table)
                parents[table.table].insert(parent);
        }
    }
    std::vector<SyncedTable> ordered;
    std::set<std::string> placed;
    while (!tables.empty()) {
        const auto ready = std::find_if(tables.begin(), tables.end(), [&](const SyncedTable& t) {
            return std::all_of(
                parents[t.table].begin(), parents[t.table].end(), [&](const std::string& parent) {
                    return placed.contains(parent) || std::none_of(tables.begin(), tables.end(),
                                                                   [&](const SyncedTable& other) {
                                                                       return other.table == parent;
                                                                   });
                });
        });
        // A cycle between tables: take them in name order.
        const auto next = ready == tables.end() ? tables.begin() : ready;
        placed.insert(next->table);
        ordered.push_back(std::move(*next));
        tables.erase(next);
    }
    return ordered;
}

} // namespace

const std::string& SyncedTable::keyColumn() const
{
    return textIdColumn.empty() ? kIdColumn : textIdColumn;
}

std::optional<SyncedTable> SyncedTables::fromTrigger(const std::string& table,
                                                     const std::string& sql)
{
    // The trigger writes "... VALUES ('<entity>', <id>, 'INSERT', json_object('col', NEW.col,
    // ...), ..." (store::operationLogTriggers).
    static const std::regex entity(R"(VALUES \('([A-Za-z0-9_]+)', )");
    static const std::regex column(R"('([A-Za-z0-9_]+)', NEW\.([A-Za-z0-9_]+))");
    std::smatch found;
    if (!std::regex_search(sql, found, entity))
        return std::nullopt;
    SyncedTable synced;
    synced.table = table;
    synced.entityType = found[1];
    // Columns are read from the payload only: "VALUES ('<entity>', NEW.id" has the same shape.
    const auto payloadAt = sql.find("json_object(");
    if (payloadAt == std::string::npos)
        return std::nullopt;
    for (auto it = std::sregex_iterator(sql.begin() + static_cast<std::ptrdiff_t>(payloadAt),
                                        sql.end(), column);
         it != std::sregex_iterator(); ++it) {
        if ((*it)[1] == "_str_id")
            synced.textIdColumn = (*it)[2];
        else
            synced.columns.push_back((*it)[1]);
    }
    if (synced.columns.empty())
        return std::nullopt;
    return synced;
}

SyncedTables SyncedTables::load(SQLite::Database& db)
{
    SQLite::Statement triggers(db, "SELECT tbl_name, sql FROM sqlite_master WHERE type = "
                                   "'trigger' AND name = tbl_name || '_oplog_insert' "
                                   "ORDER BY tbl_name");
    std::vector<SyncedTable> tables;
    while (triggers.executeStep()) {
        if (auto table =
                fromTrigger(triggers.getColumn(0).getString(), triggers.getColumn(1).getString()))
            tables.push_back(std::move(*table));
    }
    SyncedTables result;
    result.tables_ = parentsFirst(db, std::move(tables));
    return result;
}

const SyncedTable* SyncedTables::byEntityType(const std::string& entityType) const
{
    for (const auto& table : tables_)
        if (table.entityType == entityType)
            return &table;
    return nullptr;
}

std::string quoteIdentifier(const std::string& name)
{
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace vellumora::core::devices
