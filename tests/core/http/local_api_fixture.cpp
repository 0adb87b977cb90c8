/*
 * Gives tests direct access to the running core's database beside the HTTP calls, to check what a
 * request left behind or to prepare data. Each function asks CoreContext for the database when it
 * is called and works inside its read or write, so no handle is kept between calls. A snapshot
 * becomes one text that can be compared as a whole or searched for a string.
 */
#include "http/local_api_fixture.h"

#include "core/core_context.h"
#include "core/transfer/catalogue_tables.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>

namespace vellumora::testing {

std::string LocalApiFixture::snapshot(bool catalogueOnly)
{
    auto db = core::CoreContext::instance().database();
    return db->read([&](SQLite::Database& connection) {
        std::vector<std::string> tables;
        if (catalogueOnly) {
            for (const auto& table : core::transfer::CatalogueTables::present(connection))
                tables.push_back(table.name);
            // This table is added whatever the catalogue list holds; if the database lacked it,
            // preparing the SELECT below would throw.
            tables.push_back("book_subjects");
        } else {
            // The order by name makes two snapshots of the same tables line up.
            SQLite::Statement names(connection, "SELECT name FROM sqlite_master WHERE type = "
                                                "'table' ORDER BY name");
            while (names.executeStep())
                tables.push_back(names.getColumn(0).getString());
        }
        std::string text;
        for (const auto& table : tables) {
            // Sorted, as a table's storage order may differ after a rewrite with the same rows.
            std::vector<std::string> lines;
            SQLite::Statement rows(connection, "SELECT * FROM \"" + table + "\"");
            while (rows.executeStep()) {
                std::string line;
                for (int i = 0; i < rows.getColumnCount(); ++i) {
                    const auto column = rows.getColumn(i);
                    // The type code keeps values apart that read alike: the integer 1 gives "1:1"
                    // and the text '1' gives "3:1". A null has no code, so it differs from the
                    // text "NULL".
                    line += column.isNull()
                                ? std::string("NULL")
                                : std::to_string(column.getType()) + ":" + column.getString();
                    line += "|";
                }
                lines.push_back(std::move(line));
            }
            std::sort(lines.begin(), lines.end());
            // The heading is written for an empty table too, so adding or dropping one changes the
            // snapshot.
            text += "## " + table + "\n";
            for (const auto& line : lines)
                text += line + "\n";
        }
        return text;
    });
}

void LocalApiFixture::exec(const std::string& sql)
{
    core::CoreContext::instance().database()->write(
        [&](SQLite::Database& connection) { connection.exec(sql); });
}

bool LocalApiFixture::hasTable(const std::string& table)
{
    return core::CoreContext::instance().database()->read(
        [&](SQLite::Database& connection) { return connection.tableExists(table); });
}

} // namespace vellumora::testing
