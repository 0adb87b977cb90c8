/*
 * Works out which tables take part in device sync by parsing the SQL of their operation log insert
 * triggers, so no separate list of tables has to be kept. load finds the triggers by name,
 * fromTrigger turns each into a description with regular expressions, and parentsFirst orders the
 * results by foreign key. The parsing depends on the exact text shape of the triggers, so a change
 * to how they are generated has to be matched here. Lookups then scan the ordered list.
 */
#include "core/devices/sync/synced_tables.h"

#include "core/store/schema_sql.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

namespace vellumora::core::devices {

namespace {

// A named string rather than a literal, because keyColumn returns a reference and a temporary
// would be gone by the time the caller used it.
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
            // A table that refers to itself, such as a tree of rows, would otherwise wait for
            // itself and never count as ready.
            if (parent != table.table)
                parents[table.table].insert(parent);
        }
    }
    std::vector<SyncedTable> ordered;
    std::set<std::string> placed;
    while (!tables.empty()) {
        // Ready means no parent is still in the waiting list; a parent that is not synced is never
        // in it and so blocks nothing. With a referring to b, the first pass skips a and takes b,
        // and the second takes a.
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
        // The name is recorded before the move below empties it. Each pass removes one table, even
        // in a cycle, so the loop ends.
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

const SyncedReference* SyncedTable::referenceOf(const std::string& column) const
{
    for (const auto& reference : references)
        if (reference.column == column)
            return &reference;
    return nullptr;
}

// "id" is local only where it is the integer key. In a table with a text key, a column of that
// name counts as shared.
bool SyncedTable::isLocalColumn(const std::string& column) const
{
    static const std::set<std::string> local = {"shelf_position", "library_id", "library_owner_id",
                                                "lender_peer_id"};
    return (column == kIdColumn && textIdColumn.empty()) || local.contains(column);
}

std::vector<std::string> SyncedTable::sharedColumns() const
{
    std::vector<std::string> shared;
    for (const auto& column : columns)
        if (!isLocalColumn(column))
            shared.push_back(column);
    return shared;
}

// For json_object('id', NEW.id, 'title', NEW.title, '_ref_shelf_id', (SELECT ...)) the result has
// columns id and title and a reference on shelf_id. None is returned when the entity, the payload
// or any plain column is lacking.
std::optional<SyncedTable> SyncedTables::fromTrigger(const std::string& table,
                                                     const std::string& sql,
                                                     SQLite::Database* connection)
{
    // The trigger writes "... VALUES ('<entity>', <id>, 'INSERT', json_object('col', NEW.col,
    // ..., '_ref_col', (SELECT ...)), ..." (store::operationLogTriggers and identityLogTriggers).
    static const std::regex entity(R"(VALUES \('([A-Za-z0-9_]+)', )");
    // Matches a quoted key directly followed by a NEW value. A reference key is followed by a
    // subquery instead, so it needs the separate pattern below.
    static const std::regex column(R"('([A-Za-z0-9_]+)', NEW\.([A-Za-z0-9_]+))");
    static const std::regex reference("'" + std::string(store::LogPayload::referencePrefix) +
                                      "([A-Za-z0-9_]+)'");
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
    const auto payloadBegin = sql.begin() + static_cast<std::ptrdiff_t>(payloadAt);
    for (auto it = std::sregex_iterator(payloadBegin, sql.end(), column);
         it != std::sregex_iterator(); ++it) {
        // For the two special keys the payload key is fixed and the real column name is on the NEW
        // side, hence the second group. The other keys are kept under their payload name.
        const std::string key = (*it)[1];
        if (key == store::LogPayload::textKey)
            synced.textIdColumn = (*it)[2];
        else if (key == store::LogPayload::identity)
            synced.identityColumn = (*it)[2];
        else if (key.rfind(store::LogPayload::referencePrefix, 0) != 0)
            synced.columns.push_back(key);
    }
    for (auto it = std::sregex_iterator(payloadBegin, sql.end(), reference);
         it != std::sregex_iterator(); ++it)
        synced.references.push_back({(*it)[1], {}});
    if (synced.columns.empty())
        return std::nullopt;
    // Without a connection the references keep an empty table name, since the trigger text is not
    // searched for it.
    if (connection) {
        for (auto& ref : synced.references) {
            SQLite::Statement key(*connection, "SELECT \"table\" FROM pragma_foreign_key_list(?) "
                                               "WHERE \"from\" = ?");
            key.bind(1, table);
            key.bind(2, ref.column);
            if (key.executeStep())
                ref.table = key.getColumn(0).getString();
        }
        // A reference column without a foreign key has no known target table, so it is not treated
        // as a reference. Its plain column, if the payload has one, stays in `columns`.
        std::erase_if(synced.references,
                      [](const SyncedReference& ref) { return ref.table.empty(); });
    }
    return synced;
}

SyncedTables SyncedTables::load(SQLite::Database& db)
{
    // The name order is what parentsFirst falls back on for cycles, and it keeps the result the
    // same from one load to the next.
    SQLite::Statement triggers(db, "SELECT tbl_name, sql FROM sqlite_master WHERE type = "
                                   "'trigger' AND name = tbl_name || '_oplog_insert' "
                                   "ORDER BY tbl_name");
    std::vector<SyncedTable> tables;
    while (triggers.executeStep()) {
        if (auto table = fromTrigger(triggers.getColumn(0).getString(),
                                     triggers.getColumn(1).getString(), &db))
            tables.push_back(std::move(*table));
    }
    SyncedTables result;
    result.tables_ = parentsFirst(db, std::move(tables));
    return result;
}

// Null for an unknown entity type, which callers must expect because the type can come from
// another device. The pointer refers into this object's list and is valid only while that list
// lives.
const SyncedTable* SyncedTables::byEntityType(const std::string& entityType) const
{
    for (const auto& table : tables_)
        if (table.entityType == entityType)
            return &table;
    return nullptr;
}

const SyncedTable* SyncedTables::byTable(const std::string& name) const
{
    for (const auto& table : tables_)
        if (table.table == name)
            return &table;
    return nullptr;
}

std::string quoteIdentifier(const std::string& name)
{
    std::string quoted = "\"";
    for (char c : name) {
        // Doubling keeps an inner quote from ending the identifier: a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace vellumora::core::devices
