#include "core/backup/library_counts.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::backup {

namespace {
std::int64_t countRows(SQLite::Database& db, const std::string& schema, const std::string& table)
{
    if (!tableExists(db, table, schema))
        return 0;
    // Names come from the fixed list below, never from outside.
    return db.execAndGet("SELECT COUNT(*) FROM " + schema + "." + table).getInt64();
}
} // namespace

bool tableExists(SQLite::Database& db, const std::string& table, const std::string& schema)
{
    SQLite::Statement query(db, "SELECT 1 FROM " + schema +
                                    ".sqlite_master WHERE type = 'table' AND name = ?");
    query.bind(1, table);
    return query.executeStep();
}

LibraryCounts countLibrary(SQLite::Database& db, const std::string& schema)
{
    LibraryCounts counts;
    counts.books = countRows(db, schema, "books");
    counts.copies = countRows(db, schema, "copies");
    counts.loans = countRows(db, schema, "loans");
    counts.contacts = countRows(db, schema, "contacts");
    counts.tags = countRows(db, schema, "tags");
    counts.collections = countRows(db, schema, "collections");
    counts.peers = countRows(db, schema, "peers");
    counts.sales = countRows(db, schema, "sales");
    counts.authors = countRows(db, schema, "authors");
    return counts;
}

} // namespace vellumora::core::backup
