#include "core/transfer/catalogue_import.h"

#include "core/store/row_rules.h"

#include "core/crypto/sodium_support.h"
#include "core/store/schema_sql.h"
#include "core/store/sql/deferred_insert_triggers.h"
#include "core/store/sql/row_identity.h"
#include "core/store/sql/text_limits.h"
#include "core/transfer/catalogue_document.h"
#include "core/transfer/catalogue_tables.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <simdjson.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <future>
#include <optional>
#include <set>

namespace vellumora::core::transfer {

namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

// One table of the document, checked against the database's table.
struct TableRows
{
    const CatalogueTables::Table* table = nullptr;
    std::vector<std::string> columns;
    array rows;
};

[[noreturn]] void reject(const std::string& message)
{
    throw ImportRejected(message);
}

const CatalogueTables::Table* findTable(const std::vector<CatalogueTables::Table>& tables,
                                        std::string_view name)
{
    for (const auto& table : tables)
        if (table.name == name)
            return &table;
    return nullptr;
}

// The document's shape, before anything is written.
std::vector<TableRows> checkedTables(const element& document,
                                     const std::vector<CatalogueTables::Table>& tables)
{
    object root;
    if (document.get_object().get(root))
        reject("The document must be a JSON object");
    std::string_view format;
    if (root["format"].get_string().get(format) || format != CatalogueDocument::kFormat) {
        std::string message = "The document is not a catalogue export: \"format\" must be \"";
        message += CatalogueDocument::kFormat;
        message += "\"";
        reject(message);
    }
    std::int64_t version = 0;
    if (root["version"].get_int64().get(version) || version < 1 ||
        version > CatalogueDocument::kVersion)
        reject("This catalogue export has a version this library cannot read");
    object tablesObject;
    if (root["tables"].get_object().get(tablesObject))
        reject("\"tables\" must be an object");

    std::vector<TableRows> found;
    for (auto field : tablesObject) {
        const std::string name(field.key);
        TableRows rows;
        rows.table = findTable(tables, name);
        if (!rows.table)
            reject("Unknown table \"" + name + "\"");
        object tableObject;
        array columns;
        if (field.value.get_object().get(tableObject) || tableObject["columns"].get(columns) ||
            tableObject["rows"].get(rows.rows))
            reject("Table \"" + name + "\" must be {\"columns\": [...], \"rows\": [...]}");
        std::set<std::string> seen;
        for (element column : columns) {
            std::string_view columnName;
            if (column.get_string().get(columnName))
                reject("The columns of \"" + name + "\" must be texts");
            bool known = false;
            for (const auto& c : rows.table->columns)
                known = known || c.name == columnName;
            if (!known)
                reject("Table \"" + name + "\" has no column \"" + std::string(columnName) + "\"");
            if (!seen.insert(std::string(columnName)).second)
                reject("Column \"" + std::string(columnName) + "\" of \"" + name +
                       "\" is repeated");
            rows.columns.emplace_back(columnName);
        }
        if (rows.columns.empty())
            reject("Table \"" + name + "\" names no columns");
        found.push_back(std::move(rows));
    }
    return found;
}

std::string where(const TableRows& rows, std::size_t index)
{
    return "Table \"" + rows.table->name + "\", row " + std::to_string(index + 1);
}

// A prepared statement of the connection, finalized when it goes. Rows are bound straight from
// the parsed document: its texts stay where the parser keeps them until the row is written.
class RowInsert
{
public:
    RowInsert(SQLite::Database& db, const std::string& sql) : db_(db.getHandle())
    {
        if (const int code = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                                                SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
            code != SQLITE_OK)
            throw SQLite::Exception(db_, code);
    }
    ~RowInsert() { sqlite3_finalize(statement_); }
    RowInsert(const RowInsert&) = delete;
    RowInsert& operator=(const RowInsert&) = delete;

    void bindNull(int index) { check(sqlite3_bind_null(statement_, index)); }
    void bind(int index, std::int64_t value)
    {
        check(sqlite3_bind_int64(statement_, index, value));
    }
    void bind(int index, double value) { check(sqlite3_bind_double(statement_, index, value)); }
    // `text` must outlive the row's step.
    void bindText(int index, std::string_view text)
    {
        check(sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_STATIC,
                                  SQLITE_UTF8));
    }
    void bindBlob(int index, const std::vector<std::uint8_t>& bytes)
    {
        check(sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_STATIC));
    }
    // Writes the bound row; the step's result code (SQLITE_DONE when written), with the
    // connection's message in `error` otherwise. The statement is reset for the next row.
    int step(std::string& error)
    {
        const int code = sqlite3_step(statement_);
        if (code != SQLITE_DONE)
            error = sqlite3_errmsg(db_);
        sqlite3_reset(statement_);
        return code;
    }

private:
    void check(int code) const
    {
        if (code != SQLITE_OK)
            throw SQLite::Exception(db_, code);
    }

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// Binds one value of `column`; `blob` holds decoded bytes until the row is written.
void bindValue(RowInsert& insert, int index, const std::string& column, const element& value,
               std::vector<std::uint8_t>& blob, const TableRows& rows, std::size_t row)
{
    switch (value.type()) {
    case simdjson::dom::element_type::NULL_VALUE:
        insert.bindNull(index);
        return;
    case simdjson::dom::element_type::INT64:
        insert.bind(index, static_cast<std::int64_t>(value.get_int64().value_unsafe()));
        return;
    case simdjson::dom::element_type::DOUBLE:
        insert.bind(index, value.get_double().value_unsafe());
        return;
    case simdjson::dom::element_type::BOOL:
        insert.bind(index, std::int64_t{value.get_bool().value_unsafe() ? 1 : 0});
        return;
    case simdjson::dom::element_type::STRING: {
        // The same limits as every other way in (store/text_limits.h), by column name.
        const std::string_view text = value.get_string().value_unsafe();
        if (const auto limit = store::TextLimits::limitOf(column); text.size() > limit)
            reject(where(rows, row) + ": " + column + " is longer than " + std::to_string(limit) +
                   " bytes");
        insert.bindText(index, text);
        return;
    }
    case simdjson::dom::element_type::OBJECT: {
        std::string_view text;
        object holder = value.get_object().value_unsafe();
        if (holder.size() == 1 && !holder["base64"].get_string().get(text)) {
            auto bytes = crypto::fromBase64(text);
            if (bytes) {
                blob = std::move(*bytes);
                insert.bindBlob(index, blob);
                return;
            }
        }
        break;
    }
    default:
        break;
    }
    reject(where(rows, row) + ": a value must be null, a number, a text, true, false or "
                              "{\"base64\": text}");
}

// How rows are added beside the ones a table holds: without their ids, so that each gets a new
// one, and with their list positions after the table's last one.
struct AppendedRows
{
    std::int64_t positionOffset = 0;
};

std::int64_t insertRows(SQLite::Database& db, const TableRows& rows,
                        const AppendedRows* appended = nullptr)
{
    // The document's column of each bound value, in order.
    std::vector<std::size_t> bound;
    std::string sql = "INSERT INTO \"" + rows.table->name + "\" (";
    std::string marks;
    for (std::size_t i = 0; i < rows.columns.size(); ++i) {
        if (appended && rows.columns[i] == "id")
            continue;
        sql += (bound.empty() ? "\"" : ",\"") + rows.columns[i] + "\"";
        marks += bound.empty() ? "" : ",";
        bound.push_back(i);
        if (appended && rows.columns[i] == store::kIdentityColumn) {
            // A row added beside the library's own keeps its identity unless a row here has it
            // (the library's own export appended again): then it is a row of its own.
            const auto value = "?" + std::to_string(bound.size());
            marks += "(SELECT CASE WHEN " + value + " IS NULL OR count(*) > 0 THEN " +
                     store::kNewRowIdentitySql + " ELSE " + value + " END FROM \"" +
                     rows.table->name + "\" WHERE \"" + store::kIdentityColumn + "\" = " + value +
                     ")";
        } else {
            marks += "?";
        }
    }
    sql += ") VALUES (" + marks + ")";
    RowInsert insert(db, sql);

    const std::size_t width = rows.columns.size();
    std::vector<std::vector<std::uint8_t>> blobs(width);
    std::vector<element> values(width);
    std::string error;
    std::int64_t written = 0;
    std::size_t index = 0;
    for (element row : rows.rows) {
        array list;
        if (row.get_array().get(list) || list.size() != width)
            reject(where(rows, index) + ": a row must be a list of " + std::to_string(width) +
                   " values, one per column");
        std::size_t column = 0;
        for (element value : list)
            values[column++] = value;
        int place = 0;
        for (const std::size_t c : bound) {
            ++place;
            const auto& name = rows.columns[c];
            if (appended && name == "shelf_position" && values[c].is_int64()) {
                insert.bind(place, static_cast<std::int64_t>(values[c].get_int64().value_unsafe() +
                                                             appended->positionOffset));
                continue;
            }
            bindValue(insert, place, name, values[c], blobs[c], rows, index);
        }
        if (const int code = insert.step(error); code != SQLITE_DONE) {
            // What the table refuses (a missing required value, a repeated id, a failed check)
            // is the document's fault; anything else is the database's.
            const int primary = code & 0xff;
            if (primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH ||
                primary == SQLITE_TOOBIG)
                reject(where(rows, index) + ": " + error);
            throw SQLite::Exception(error, code);
        }
        ++written;
        ++index;
    }
    return written;
}

// With the checks left to the end, a reference to a row the document does not hold shows here.
void checkReferences(SQLite::Database& db, const std::string& table)
{
    SQLite::Statement check(db, "SELECT rowid, parent FROM pragma_foreign_key_check(?) LIMIT 1");
    check.bind(1, table);
    if (check.executeStep())
        reject("Table \"" + table + "\": row " + check.getColumn(0).getString() +
               " refers to a row of \"" + check.getColumn(1).getString() +
               "\" that the document does not hold");
}

void checkReferences(SQLite::Database& db, const std::vector<CatalogueTables::Table>& tables)
{
    for (const auto& table : tables)
        checkReferences(db, table.name);
}

void checkReferences(SQLite::Database& db, const std::vector<std::string>& tables)
{
    for (const auto& table : tables)
        checkReferences(db, table);
}

// The document's rows keep the rules of the rows like any other: a shelf that is its own ancestor
// refuses it; its copies and loans are this installation's, whichever library wrote it.
void meetRowRules(SQLite::Database& db)
{
    try {
        store::RowRules::enforce(db);
    } catch (const store::RowRuleBroken& broken) {
        reject(broken.what());
    }
}

// A setting of the connection (a pragma whose value is a number) changed for the length of an
// import, and put back as it was when the import ends, whichever way.
class ConnectionSetting
{
public:
    // `to` answers the value for the import from the one before, or nothing to leave it.
    ConnectionSetting(SQLite::Database& db, std::string pragma,
                      const std::function<std::optional<std::string>(int)>& to)
        : db_(db), pragma_(std::move(pragma)),
          previous_(db.execAndGet("PRAGMA " + pragma_).getInt())
    {
        if (const auto value = to(previous_)) {
            db_.exec("PRAGMA " + pragma_ + " = " + *value);
            changed_ = true;
        }
    }
    ~ConnectionSetting()
    {
        try {
            if (changed_)
                db_.exec("PRAGMA " + pragma_ + " = " + std::to_string(previous_));
        } catch (const SQLite::Exception&) {
        }
    }
    ConnectionSetting(const ConnectionSetting&) = delete;
    ConnectionSetting& operator=(const ConnectionSetting&) = delete;

private:
    SQLite::Database& db_;
    std::string pragma_;
    int previous_;
    bool changed_ = false;
};

// A whole catalogue is rewritten in one transaction. With the connection's usual page cache the
// transaction spills changed pages to the journal over and over (most of the time of a 100k-book
// import); a larger cache for the length of the import keeps them in memory until the commit.
ConnectionSetting largePageCache(SQLite::Database& db)
{
    return {db, "cache_size", [](int) { return std::string("-262144"); }}; // KiB: 256 MiB at most
}

// SQLite as the system builds it overwrites every page it frees with zeros: emptying the old
// catalogue then writes each of its pages once more only to clear it (a third of the time of
// emptying a 100k-book catalogue). For the length of a replace, deleted rows are still wiped
// inside the pages that keep living, but freed pages are left as they are, to be reused by the
// rows that come in.
ConnectionSetting pagesFreedAsTheyAre(SQLite::Database& db)
{
    return {db, "secure_delete", [](int wiping) {
                return wiping == 1 ? std::optional<std::string>("FAST") : std::nullopt;
            }};
}

// The shelf index of the document's books as they are written; none when the table may store
// an id or a shelf list otherwise than the document gives it (an id that is not an integer, a
// list that is neither a text nor null, either column left to the table, a row of another
// width): the index is then read back from the table.
std::optional<CatalogueTables::ShelfIndex> shelfIndexOf(const std::vector<TableRows>& found)
{
    CatalogueTables::ShelfIndex index;
    for (const auto& rows : found) {
        if (rows.table->name != "books")
            continue;
        const auto column = [&](std::string_view name) {
            return std::find(rows.columns.begin(), rows.columns.end(), name) - rows.columns.begin();
        };
        const auto idAt = static_cast<std::size_t>(column("id"));
        const auto subjectsAt = static_cast<std::size_t>(column("subjects"));
        if (idAt == rows.columns.size() || subjectsAt == rows.columns.size())
            return std::nullopt;
        for (element row : rows.rows) {
            array list;
            if (row.get_array().get(list) || list.size() != rows.columns.size())
                return std::nullopt;
            element id;
            element subjects;
            std::size_t at = 0;
            for (element value : list) {
                if (at == idAt)
                    id = value;
                if (at == subjectsAt)
                    subjects = value;
                ++at;
            }
            if (!id.is_int64())
                return std::nullopt;
            if (subjects.is_null())
                continue;
            std::string_view text;
            if (subjects.get_string().get(text))
                return std::nullopt;
            index.add(id.get_int64().value_unsafe(), std::string(text));
        }
    }
    return index;
}

// The document's root; `parser` holds it.
element parsedDocument(simdjson::dom::parser& parser, const std::string& document)
{
    element root;
    if (parser.parse(document).get(root))
        reject("The document is not valid JSON");
    return root;
}

// The rows of `tableNames` of the document added beside the database's own, in the caller's
// transaction.
std::map<std::string, std::int64_t> appendRows(SQLite::Database& connection, const element& root,
                                               const std::vector<std::string>& tableNames)
{
    const auto cache = largePageCache(connection);
    const auto tables = CatalogueTables::present(connection);
    const auto found = checkedTables(root, tables);
    std::map<std::string, std::int64_t> counts;
    for (const auto& name : tableNames) {
        counts[name] = 0;
        for (const auto& rows : found) {
            if (rows.table->name != name)
                continue;
            AppendedRows appended;
            bool positioned = false;
            for (const auto& column : rows.table->columns)
                positioned = positioned || column.name == "shelf_position";
            if (positioned)
                appended.positionOffset =
                    connection
                        .execAndGet("SELECT COALESCE(MAX(shelf_position) + 1, 0) FROM \"" + name +
                                    "\"")
                        .getInt64();
            counts[name] = insertRows(connection, rows, &appended);
        }
    }
    CatalogueTables::rebuildDerived(connection);
    meetRowRules(connection);
    return counts;
}

} // namespace

std::map<std::string, std::int64_t> CatalogueImport::replace(store::Database& db,
                                                             const std::string& document)
{
    // The document is parsed on a thread of its own while the old catalogue goes, and checked
    // before anything of it is written: a document refused for its JSON or its shape rolls the
    // clearing back with the rest. The parser outlives the thread.
    simdjson::dom::parser parser;
    std::future<element> parsing =
        std::async(std::launch::async, [&] { return parsedDocument(parser, document); });
    // Rows may refer to rows that come later (a shelf to a parent created after it): the
    // references are checked once everything is in, and not row by row, which also lets the
    // old catalogue go a table at a time rather than a row at a time.
    return db.writeBulkUncheckedReferences([&](SQLite::Database& connection) {
        const auto cache = largePageCache(connection);
        const auto freeing = pagesFreedAsTheyAre(connection);
        const auto tables = CatalogueTables::present(connection);

        // The log's own trigger (the linked devices' outboxes) follows the log rows that the
        // tables' triggers write for the deleted and the new rows: it catches up last.
        store::DeferredInsertTriggers deferredLog(connection, "operation_log");
        CatalogueTables::clearIn(connection);
        const auto found = checkedTables(parsing.get(), tables);
        // The shelf index of the new books is worked out from the document while they go in.
        std::future<std::optional<CatalogueTables::ShelfIndex>> shelves =
            std::async(std::launch::async, [&] { return shelfIndexOf(found); });
        std::map<std::string, std::int64_t> counts;
        for (const auto& table : tables) {
            counts[table.name] = 0;
            store::DeferredInsertTriggers deferred(connection, table.name);
            for (const auto& rows : found)
                if (rows.table == &table)
                    counts[table.name] = insertRows(connection, rows);
            deferred.finish();
        }
        if (auto index = shelves.get())
            CatalogueTables::rebuildDerived(connection, std::move(*index));
        else
            CatalogueTables::rebuildDerived(connection);
        checkReferences(connection, tables);
        checkReferences(connection, CatalogueTables::dependantTables(connection));
        meetRowRules(connection);
        deferredLog.finish();
        return counts;
    });
}

nlohmann::ordered_json
CatalogueImport::replacedBody(const std::map<std::string, std::int64_t>& counts)
{
    nlohmann::ordered_json imported = nlohmann::ordered_json::object();
    for (const auto& [table, count] : counts)
        imported[table] = count;
    return {
        {"success", true}, {"message", "Catalogue imported"}, {"imported", std::move(imported)}};
}

std::map<std::string, std::int64_t>
CatalogueImport::append(store::Database& db, const std::string& document,
                        const std::vector<std::string>& tableNames)
{
    simdjson::dom::parser parser;
    const element root = parsedDocument(parser, document);
    return db.write(
        [&](SQLite::Database& connection) { return appendRows(connection, root, tableNames); });
}

std::map<std::string, std::int64_t>
CatalogueImport::appendIn(SQLite::Database& connection, const std::string& document,
                          const std::vector<std::string>& tableNames)
{
    simdjson::dom::parser parser;
    return appendRows(connection, parsedDocument(parser, document), tableNames);
}

} // namespace vellumora::core::transfer
