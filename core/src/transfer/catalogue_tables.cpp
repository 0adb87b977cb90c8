#include "core/transfer/catalogue_tables.h"

#include "core/store/books/book_repository.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::transfer {

namespace {

// Parents before children. Derived tables (book_subjects) and the installation's own data
// (settings, identity, library row, logs, caches) are not part of the catalogue.
const std::vector<std::string>& catalogueTableNames()
{
    static const std::vector<std::string> names = {
        "books",    "book_notes", "tags",  "copies", "collections", "collection_books",
        "contacts", "loans",      "sales",
    };
    return names;
}

bool tableExists(SQLite::Database& db, const std::string& table)
{
    SQLite::Statement query(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    query.bind(1, table);
    return query.executeStep();
}

std::string quoted(const std::string& identifier)
{
    std::string out = "\"";
    for (const char c : identifier) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    return out + "\"";
}

} // namespace

std::vector<CatalogueTables::Table> CatalogueTables::present(SQLite::Database& db)
{
    std::vector<Table> tables;
    for (const auto& name : catalogueTableNames()) {
        if (!tableExists(db, name))
            continue;
        Table table{name, {}};
        SQLite::Statement info(db, "SELECT name, \"notnull\", dflt_value IS NOT NULL, pk "
                                   "FROM pragma_table_info(?) ORDER BY cid");
        info.bind(1, name);
        while (info.executeStep())
            table.columns.push_back(
                Column{info.getColumn(0).getString(), info.getColumn(1).getInt() != 0,
                       info.getColumn(2).getInt() != 0, info.getColumn(3).getInt() != 0});
        tables.push_back(std::move(table));
    }
    return tables;
}

void CatalogueTables::clear(store::Database& db)
{
    db.write([](SQLite::Database& connection) { clearIn(connection); });
}

void CatalogueTables::clearIn(SQLite::Database& db)
{
    const auto tables = present(db);
    for (auto table = tables.rbegin(); table != tables.rend(); ++table)
        db.exec("DELETE FROM " + quoted(table->name));
}

void CatalogueTables::rebuildDerived(SQLite::Database& db)
{
    db.exec("DELETE FROM book_subjects");
    SQLite::Statement books(db, "SELECT id, subjects FROM books WHERE subjects IS NOT NULL");
    SQLite::Statement insert(
        db, "INSERT OR IGNORE INTO book_subjects (book_id, subject_key) VALUES (?, ?)");
    while (books.executeStep()) {
        const auto id = books.getColumn(0).getInt64();
        for (const auto& key : store::BookRepository::subjectKeys(books.getColumn(1).getString())) {
            insert.bind(1, id);
            insert.bind(2, key);
            insert.exec();
            insert.reset();
        }
    }
}

} // namespace vellumora::core::transfer
