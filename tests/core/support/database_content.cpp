#include "support/database_content.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>

namespace vellumora::testing {

std::vector<std::string> contentWithoutClock(SQLite::Database& db)
{
    std::vector<std::string> out;
    SQLite::Statement schema(db, "SELECT type, name, sql FROM sqlite_schema ORDER BY name");
    while (schema.executeStep())
        out.push_back(schema.getColumn(0).getString() + " " + schema.getColumn(1).getString() +
                      ": " + schema.getColumn(2).getString());
    SQLite::Statement tables(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name "
                                 "NOT IN ('user_data_watermark', 'sqlite_sequence') ORDER BY name");
    while (tables.executeStep()) {
        const auto table = tables.getColumn(0).getString();
        std::string columns;
        SQLite::Statement info(db, "SELECT name FROM pragma_table_info(?) WHERE name NOT IN "
                                   "('created_at', 'changed_at')");
        info.bind(1, table);
        while (info.executeStep())
            columns += (columns.empty() ? "" : " || '|' || ") +
                       ("quote(\"" + info.getColumn(0).getString() + "\")");
        SQLite::Statement rows(db, "SELECT " + columns + " FROM \"" + table + "\" ORDER BY 1");
        while (rows.executeStep())
            out.push_back(table + ": " + rows.getColumn(0).getString());
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace vellumora::testing
