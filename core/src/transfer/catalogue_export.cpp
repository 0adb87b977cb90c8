#include "core/transfer/catalogue_export.h"

#include "core/crypto/sodium_support.h"
#include "core/store/schema_migrations.h"
#include "core/store/sql/sql_values.h"
#include "core/transfer/catalogue_document.h"
#include "core/transfer/catalogue_tables.h"
#include "core/transfer/json_text.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace vellumora::core::transfer {

namespace {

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

void appendTable(std::string& out, SQLite::Database& db, const CatalogueTables::Table& table)
{
    appendJsonString(out, table.name);
    out.append(":{\"columns\":[");
    std::string select;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (i > 0) {
            out.push_back(',');
            select.push_back(',');
        }
        appendJsonString(out, table.columns[i].name);
        select += "\"" + table.columns[i].name + "\"";
    }
    out.append("],\"rows\":[");
    std::string order;
    for (const auto& column : table.columns)
        if (column.primaryKey)
            order += (order.empty() ? "\"" : ",\"") + column.name + "\"";
    SQLite::Statement rows(db, "SELECT " + select + " FROM \"" + table.name + "\" ORDER BY " +
                                   (order.empty() ? std::string("rowid") : order));
    const int count = static_cast<int>(table.columns.size());
    bool first = true;
    while (rows.executeStep()) {
        out.append(first ? "\n[" : ",\n[");
        first = false;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                out.push_back(',');
            appendValue(out, rows.getColumn(i));
        }
        out.push_back(']');
    }
    out.append("]}");
}

} // namespace

std::string CatalogueExport::write(store::Database& db)
{
    return db.read([](SQLite::Database& connection) {
        std::string out;
        out.append("{\"format\":");
        appendJsonString(out, CatalogueDocument::kFormat);
        out.append(",\"version\":");
        appendJsonNumber(out, std::int64_t{CatalogueDocument::kVersion});
        out.append(",\"schema_version\":");
        appendJsonNumber(out, std::int64_t{store::latestSchemaVersion()});
        out.append(",\"exported_at\":");
        appendJsonString(out, store::utcNowText());
        out.append(",\"tables\":{");
        bool first = true;
        for (const auto& table : CatalogueTables::present(connection)) {
            if (!first)
                out.push_back(',');
            first = false;
            out.push_back('\n');
            appendTable(out, connection, table);
        }
        out.append("}}\n");
        return out;
    });
}

} // namespace vellumora::core::transfer
