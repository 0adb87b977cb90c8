/*
 * Builds the export text in two phases. First partsOf lays the document out as an ordered list of
 * parts, fixed JSON text around empty slots for table rows. Then one thread per connection fills
 * the slots, claiming parts through a shared atomic counter and writing only to the part it
 * claimed, so the list needs no lock and its order never depends on which thread finishes first.
 * At the end the parts are joined in list order, where the separators between rows of different
 * parts are settled.
 */
#include "core/transfer/catalogue_export.h"

#include "core/crypto/sodium_support.h"
#include "core/store/schema_migrations.h"
#include "core/store/sql/sql_values.h"
#include "core/transfer/catalogue_document.h"
#include "core/transfer/catalogue_tables.h"
#include "core/transfer/json_text.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace vellumora::core::transfer {

namespace {

// Goes by the type of the stored value, not the column's declared type, since SQLite lets the two
// differ from row to row. Texts are taken with their byte count, so one holding a zero byte is not
// cut short.
void appendValue(std::string& out, const SQLite::Column& column)
{
    switch (column.getType()) {
    case SQLITE_INTEGER:
        appendJsonNumber(out, static_cast<std::int64_t>(column.getInt64()));
        break;
    case SQLITE_FLOAT:
        appendJsonNumber(out, column.getDouble());
        break;
    case SQLITE_TEXT:
        appendJsonString(
            out, std::string_view(column.getText(), static_cast<std::size_t>(column.getBytes())));
        break;
    case SQLITE_BLOB:
        out.append("{\"base64\":");
        appendJsonString(out, crypto::toBase64(static_cast<const std::uint8_t*>(column.getBlob()),
                                               static_cast<std::size_t>(column.getBytes())));
        out.push_back('}');
        break;
    default:
        out.append("null");
    }
}

// Half-open: `from` is included and `to` is not, so neighbouring ranges can share a bound without
// repeating a row.
struct KeyRange
{
    std::int64_t from = 0;
    std::int64_t to = 0;
};

// The order here must match the "columns" list that partsOf writes, because a row's values carry
// no names of their own. Quoting lets a column be named like an SQL keyword.
std::string selectOf(const CatalogueTables::Table& table)
{
    std::string select;
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        select += (i ? ",\"" : "\"") + table.columns[i].name + "\"";
    return select;
}

// The table's key when it is its row number (one INTEGER primary key column): such a table is
// read in ranges of it, at once.
std::optional<std::string> rowNumberKey(SQLite::Database& db, const CatalogueTables::Table& table)
{
    SQLite::Statement key(db, "SELECT name, upper(type) FROM pragma_table_info(?) WHERE pk > 0");
    key.bind(1, table.name);
    std::optional<std::string> found;
    int keys = 0;
    while (key.executeStep()) {
        ++keys;
        if (key.getColumn(1).getString() == "INTEGER")
            found = key.getColumn(0).getString();
    }
    // A composite key may contain an INTEGER column and so set `found`, but that column alone is
    // not the row number; the count rules it out.
    return keys == 1 ? found : std::nullopt;
}

// The rows of `table` whose key lies in `range` (all of them without one), in key order, each
// starting with ",\n" (the table's first row loses its comma when the parts are joined).
std::string rowsOf(SQLite::Database& db, const CatalogueTables::Table& table,
                   const std::optional<std::string>& key, std::optional<KeyRange> range)
{
    std::string order;
    for (const auto& column : table.columns)
        if (column.primaryKey)
            order += (order.empty() ? "\"" : ",\"") + column.name + "\"";
    std::string sql = "SELECT " + selectOf(table) + " FROM \"" + table.name + "\"";
    // A range is only ever given together with a key, so `*key` holds a value here.
    if (range)
        sql += " WHERE \"" + *key + "\" >= ?1 AND \"" + *key + "\" < ?2";
    SQLite::Statement rows(db, sql + " ORDER BY " + (order.empty() ? std::string("rowid") : order));
    if (range) {
        rows.bind(1, range->from);
        rows.bind(2, range->to);
    }
    const int count = static_cast<int>(table.columns.size());
    std::string out;
    while (rows.executeStep()) {
        out.append(",\n[");
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                out.push_back(',');
            appendValue(out, rows.getColumn(i));
        }
        out.push_back(']');
    }
    return out;
}

constexpr std::size_t kReaders = 4;

// A part of the document: fixed text, or the rows of a table (range) that a reader writes.
struct Part
{
    // Filled at once for fixed text; for rows it stays empty until a reader has run.
    std::string text;
    // Null marks fixed text. Otherwise it points into the caller's vector of tables, which must
    // outlive the part and not be resized.
    const CatalogueTables::Table* table = nullptr;
    std::optional<std::string> key;
    std::optional<KeyRange> range;
};

std::vector<Part> partsOf(SQLite::Database& db, const std::vector<CatalogueTables::Table>& tables,
                          std::int64_t splitRows)
{
    std::vector<Part> parts;
    std::string head;
    head.append("{\"format\":");
    appendJsonString(head, CatalogueDocument::kFormat);
    head.append(",\"version\":");
    appendJsonNumber(head, std::int64_t{CatalogueDocument::kVersion});
    head.append(",\"schema_version\":");
    appendJsonNumber(head, std::int64_t{store::latestSchemaVersion()});
    head.append(",\"exported_at\":");
    appendJsonString(head, store::utcNowText());
    head.append(",\"tables\":{");
    bool firstTable = true;
    for (const auto& table : tables) {
        if (!firstTable)
            head.push_back(',');
        firstTable = false;
        head.push_back('\n');
        appendJsonString(head, table.name);
        head.append(":{\"columns\":[");
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            if (i > 0)
                head.push_back(',');
            appendJsonString(head, table.columns[i].name);
        }
        head.append("],\"rows\":[");
        // The exchange leaves `head` empty, so the "]}" that closes this table opens the next
        // fixed part, after the rows.
        parts.push_back({std::exchange(head, {})});
        const auto key = rowNumberKey(db, table);
        std::int64_t rows = 0, low = 0, high = 0;
        if (key) {
            SQLite::Statement span(db, "SELECT count(*), ifnull(min(\"" + *key + "\"), 0), " +
                                           "ifnull(max(\"" + *key + "\"), 0) FROM \"" + table.name +
                                           "\"");
            span.executeStep();
            rows = span.getColumn(0).getInt64();
            low = span.getColumn(1).getInt64();
            high = span.getColumn(2).getInt64();
        }
        if (!key || rows < splitRows) {
            parts.push_back({{}, &table, key, std::nullopt});
        } else {
            // The + 1 makes the last range reach past `high`, as `to` is excluded. With keys 1 to
            // 20000 the step is 19999 / 4 + 1 = 5000, and the ranges start at 1, 5001, 10001 and
            // 15001, the last ending before 20001. Gaps in the keys only make the ranges uneven.
            const auto step = (high - low) / static_cast<std::int64_t>(kReaders) + 1;
            for (std::size_t i = 0; i < kReaders; ++i) {
                const auto from = low + static_cast<std::int64_t>(i) * step;
                parts.push_back({{}, &table, key, KeyRange{from, from + step}});
            }
        }
        head.append("]}");
    }
    head.append("}}\n");
    parts.push_back({std::move(head)});
    return parts;
}

} // namespace

std::string CatalogueExport::write(store::Database& db, std::int64_t splitRows)
{
    // Declared outside the callback because the parts point into `tables` and the joining below
    // still compares those pointers.
    std::vector<CatalogueTables::Table> tables;
    std::vector<Part> parts;
    // One snapshot for every reader: the document is the library at one moment.
    db.readTogether(kReaders, [&](const std::vector<SQLite::Database*>& connections) {
        tables = CatalogueTables::present(*connections[0]);
        parts = partsOf(*connections[0], tables, splitRows);
        std::atomic<std::size_t> next{0};
        std::exception_ptr failure;
        std::mutex failureMutex;
        const auto work = [&](SQLite::Database& connection) {
            try {
                for (auto i = next++; i < parts.size(); i = next++) {
                    auto& part = parts[i];
                    if (!part.table)
                        continue;
                    part.text = rowsOf(connection, *part.table, part.key, part.range);
                }
            } catch (...) {
                // An exception leaving a thread would end the process, so it is kept for the
                // calling thread. Moving `next` to the end makes the other readers stop after
                // their current part.
                std::lock_guard lock(failureMutex);
                failure = std::current_exception();
                next = parts.size();
            }
        };
        std::vector<std::thread> helpers;
        for (std::size_t i = 1; i < connections.size(); ++i)
            helpers.emplace_back(work, std::ref(*connections[i]));
        work(*connections[0]);
        for (auto& helper : helpers)
            helper.join();
        // Read without the mutex: every helper has been joined by now.
        if (failure)
            std::rethrow_exception(failure);
    });
    std::size_t size = 0;
    for (const auto& part : parts)
        size += part.text.size();
    std::string out;
    out.reserve(size);
    const CatalogueTables::Table* table = nullptr;
    bool rowsBefore = false;
    for (auto& part : parts) {
        // The fixed text between two tables has a null table, so the flag starts afresh for each
        // table but carries over the ranges of one.
        if (part.table != table) {
            table = part.table;
            rowsBefore = false;
        }
        // A table's first row follows its opening bracket without a comma.
        const bool firstRow = part.table && !rowsBefore && !part.text.empty();
        // If a table's first range turns out empty, the comma is dropped from the first later
        // range that has rows.
        out.append(part.text, firstRow ? 1 : 0);
        rowsBefore = rowsBefore || (part.table && !part.text.empty());
        // Swapping with an empty string gives the memory back at once, which clear() need not do,
        // so the parts shrink away as the document grows.
        std::string().swap(part.text);
    }
    return out;
}

} // namespace vellumora::core::transfer
