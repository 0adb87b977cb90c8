#include "core/devices/sync/operation_applier.h"

#include "core/base/core_error.h"
#include "core/store/books/book_repository.h"
#include "core/store/sql/text_fold.h"
#include "core/store/sql/text_limits.h"

#include <SQLiteCpp/Statement.h>
#include <nlohmann/json.hpp>

namespace vellumora::core::devices {

namespace {

using Json = nlohmann::json;

void bindJson(SQLite::Statement& stmt, int index, const Json& value)
{
    if (value.is_null())
        stmt.bind(index);
    else if (value.is_boolean())
        stmt.bind(index, value.get<bool>() ? 1 : 0);
    else if (value.is_number_integer())
        stmt.bind(index, value.get<std::int64_t>());
    else if (value.is_number())
        stmt.bind(index, value.get<double>());
    else if (value.is_string())
        stmt.bind(index, value.get<std::string>());
    else
        stmt.bind(index, value.dump());
}

bool hasColumn(SQLite::Database& db, const std::string& table, const std::string& column)
{
    SQLite::Statement stmt(db, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
    stmt.bind(1, table);
    stmt.bind(2, column);
    return stmt.executeStep();
}

// The subject index of a book follows its subjects (store::BookRepository keeps it the same way).
void reindexSubjects(SQLite::Database& db, const Json& key,
                     const std::optional<std::string>& subjects)
{
    SQLite::Statement clear(db, "DELETE FROM book_subjects WHERE book_id = ?");
    bindJson(clear, 1, key);
    clear.exec();
    SQLite::Statement add(
        db, "INSERT OR IGNORE INTO book_subjects (book_id, subject_key) VALUES (?, ?)");
    for (const auto& subjectKey : store::BookRepository::subjectKeys(subjects)) {
        bindJson(add, 1, key);
        add.bind(2, subjectKey);
        add.exec();
        add.reset();
    }
}

// Whether the stored row under `key` holds exactly `values` (column, value) — the same row
// arriving again, as a backfill sends what the other device once received from here.
bool storedRowEquals(SQLite::Database& db, const SyncedTable& table, const Json& key,
                     const std::vector<std::pair<std::string, Json>>& values)
{
    std::string columns;
    for (std::size_t i = 0; i < values.size(); ++i)
        columns += (i ? ", " : "") + quoteIdentifier(values[i].first);
    SQLite::Statement stmt(db, "SELECT " + columns + " FROM " + quoteIdentifier(table.table) +
                                   " WHERE " + quoteIdentifier(table.keyColumn()) + " = ?");
    bindJson(stmt, 1, key);
    if (!stmt.executeStep())
        return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto column = stmt.getColumn(static_cast<int>(i));
        const auto& want = values[i].second;
        bool same = false;
        if (want.is_null())
            same = column.isNull();
        else if (want.is_boolean())
            same = column.isInteger() && column.getInt64() == (want.get<bool>() ? 1 : 0);
        else if (want.is_number_integer())
            same = column.isInteger() && column.getInt64() == want.get<std::int64_t>();
        else if (want.is_number())
            same = !column.isNull() && column.getDouble() == want.get<double>();
        else if (want.is_string())
            same = column.isText() && column.getString() == want.get<std::string>();
        else
            same = column.isText() && column.getString() == want.dump();
        if (!same)
            return false;
    }
    return true;
}

bool rowExists(SQLite::Database& db, const SyncedTable& table, const Json& key)
{
    SQLite::Statement stmt(db, "SELECT 1 FROM " + quoteIdentifier(table.table) + " WHERE " +
                                   quoteIdentifier(table.keyColumn()) + " = ?");
    bindJson(stmt, 1, key);
    return stmt.executeStep();
}

void upsert(SQLite::Database& db, const SyncedTable& table, const SyncOperation& operation)
{
    const auto payload = Json::parse(operation.payload.value_or(""), nullptr, false);
    if (!payload.is_object())
        throw CoreError("The operation's payload is not a JSON object");

    Json key = operation.entityId;
    if (!table.textIdColumn.empty()) {
        if (!payload.contains("_str_id") || !payload["_str_id"].is_string())
            throw CoreError("The operation's payload has no text id");
        key = payload["_str_id"];
    } else if (payload.contains("id") && payload["id"] != key) {
        throw CoreError("The operation's payload is for another id than the operation");
    }

    std::vector<std::pair<std::string, Json>> values{{table.keyColumn(), key}};
    for (const auto& column : table.columns) {
        if (column != table.keyColumn() && payload.contains(column)) {
            // Another device's rows keep to the same text limits as this one's.
            if (const auto& value = payload[column]; value.is_string())
                store::TextLimits::check(column, value.get_ref<const std::string&>());
            values.emplace_back(column, payload[column]);
        }
    }
    if (hasColumn(db, table.table, "name_key") && payload.contains("name") &&
        payload["name"].is_string())
        values.emplace_back("name_key", store::foldCase(payload["name"].get<std::string>()));

    // Devices number their rows each on its own: another device's new row whose number is taken
    // here by a different row must not replace it. The same row arriving again changes nothing.
    if (operation.operation == "INSERT" && table.textIdColumn.empty() &&
        rowExists(db, table, key)) {
        if (storedRowEquals(db, table, key, values))
            return;
        throw CoreError("Another " + operation.entityType + " #" + key.dump() +
                        " already exists on this device; applying this one would replace it");
    }

    std::string names;
    std::string marks;
    std::string updates;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto column = quoteIdentifier(values[i].first);
        names += (i ? ", " : "") + column;
        marks += i ? ", ?" : "?";
        if (i > 0)
            updates += (i > 1 ? ", " : "") + column + " = excluded." + column;
    }
    const std::string sql = "INSERT INTO " + quoteIdentifier(table.table) + " (" + names +
                            ") VALUES (" + marks + ") ON CONFLICT (" +
                            quoteIdentifier(table.keyColumn()) + ") DO " +
                            (updates.empty() ? "NOTHING" : "UPDATE SET " + updates);
    SQLite::Statement stmt(db, sql);
    for (std::size_t i = 0; i < values.size(); ++i)
        bindJson(stmt, static_cast<int>(i + 1), values[i].second);
    stmt.exec();

    if (table.table == "books" && payload.contains("subjects")) {
        const auto& subjects = payload["subjects"];
        reindexSubjects(db, key,
                        subjects.is_string() ? std::optional(subjects.get<std::string>())
                                             : std::nullopt);
    }
}

void remove(SQLite::Database& db, const SyncedTable& table, const SyncOperation& operation)
{
    SQLite::Statement stmt(db, "DELETE FROM " + quoteIdentifier(table.table) + " WHERE " +
                                   quoteIdentifier(table.keyColumn()) + " = ?");
    if (table.textIdColumn.empty()) {
        stmt.bind(1, operation.entityId);
    } else {
        const auto payload = Json::parse(operation.payload.value_or(""), nullptr, false);
        if (!payload.is_object() || !payload.contains("_str_id") || !payload["_str_id"].is_string())
            throw CoreError("The operation's payload has no text id");
        stmt.bind(1, payload["_str_id"].get<std::string>());
    }
    // A row that is already gone is what the operation asked for.
    stmt.exec();
}

} // namespace

void OperationApplier::apply(SQLite::Database& db, const SyncOperation& operation) const
{
    const auto* table = tables_.byEntityType(operation.entityType);
    if (!table)
        throw CoreError("Unknown entity type \"" + operation.entityType + "\"");
    if (operation.operation == "INSERT" || operation.operation == "UPDATE")
        upsert(db, *table, operation);
    else if (operation.operation == "DELETE")
        remove(db, *table, operation);
    else
        throw CoreError("Unknown operation \"" + operation.operation + "\"");
}

} // namespace vellumora::core::devices
