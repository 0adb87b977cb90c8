#include "core/transfer/catalogue_tables.h"

#include "core/store/books/book_repository.h"
#include "core/store/sql/set_wise_triggers.h"
#include "core/store/sql/sql_text.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>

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

namespace {

// A column of another table that refers to a catalogue table, with its ON DELETE action.
struct Dependant
{
    std::string table;
    std::string column;
    std::string onDelete;
};

std::vector<Dependant> dependantsOf(SQLite::Database& db)
{
    const auto& catalogue = catalogueTableNames();
    auto inCatalogue = [&](const std::string& name) {
        return std::find(catalogue.begin(), catalogue.end(), name) != catalogue.end();
    };
    std::vector<Dependant> found;
    SQLite::Statement query(db, "SELECT m.name, f.\"table\", f.\"from\", f.on_delete "
                                "FROM sqlite_schema m, pragma_foreign_key_list(m.name) f "
                                "WHERE m.type = 'table' ORDER BY m.name, f.id, f.seq");
    while (query.executeStep()) {
        const auto table = query.getColumn(0).getString();
        if (!inCatalogue(table) && inCatalogue(query.getColumn(1).getString()))
            found.push_back(
                {table, query.getColumn(2).getString(), query.getColumn(3).getString()});
    }
    return found;
}

} // namespace

std::vector<std::string> CatalogueTables::dependantTables(SQLite::Database& db)
{
    std::vector<std::string> names;
    for (const auto& dependant : dependantsOf(db))
        if (std::find(names.begin(), names.end(), dependant.table) == names.end())
            names.push_back(dependant.table);
    return names;
}

void CatalogueTables::clearIn(SQLite::Database& db)
{
    // What the ON DELETE actions would do to the rows of other tables (the shelf index, the
    // cover look-ups), done first: the same whether the connection enforces the references or
    // not, and the catalogue's own deletes then have no cascades left to run.
    for (const auto& dependant : dependantsOf(db)) {
        const auto column = store::quotedIdentifier(dependant.column);
        const auto table = store::quotedIdentifier(dependant.table);
        if (dependant.onDelete == "CASCADE") {
            // Without a row outside the reference, the whole table goes: SQLite then drops its
            // pages at once instead of deleting row by row.
            const bool allRefer = !db.execAndGet("SELECT EXISTS (SELECT 1 FROM " + table +
                                                 " WHERE " + column + " IS NULL)")
                                       .getInt();
            db.exec("DELETE FROM " + table + (allRefer ? "" : " WHERE " + column + " IS NOT NULL"));
        } else if (dependant.onDelete == "SET NULL")
            db.exec("UPDATE " + table + " SET " + column + " = NULL WHERE " + column +
                    " IS NOT NULL");
    }
    const auto tables = present(db);
    for (auto table = tables.rbegin(); table != tables.rend(); ++table)
        store::deleteEveryRow(db, table->name);
}

void CatalogueTables::ShelfIndex::add(std::int64_t bookId, const std::string& subjects)
{
    auto known = keysOfList_.find(subjects);
    if (known == keysOfList_.end())
        known = keysOfList_.emplace(subjects, store::BookRepository::subjectKeys(subjects)).first;
    const std::string id = std::to_string(bookId);
    for (const auto& key : known->second) {
        std::string& ids = idsOfKey_[key];
        ids.append(ids.empty() ? "[" : ",").append(id);
    }
}

void CatalogueTables::rebuildDerived(SQLite::Database& db)
{
    ShelfIndex index;
    SQLite::Statement books(db, "SELECT id, subjects FROM books WHERE subjects IS NOT NULL");
    while (books.executeStep())
        index.add(books.getColumn(0).getInt64(), books.getColumn(1).getString());
    rebuildDerived(db, std::move(index));
}

void CatalogueTables::rebuildDerived(SQLite::Database& db, ShelfIndex index)
{
    db.exec("DELETE FROM book_subjects");
    // Each key's books go in with one statement (the ids as a JSON array) rather than a
    // statement per book and key.
    SQLite::Statement insert(db, "INSERT OR IGNORE INTO book_subjects (book_id, subject_key) "
                                 "SELECT value, ?2 FROM json_each(?1)");
    for (auto& [key, ids] : index.idsOfKey_) {
        ids += ']';
        insert.bind(1, ids);
        insert.bind(2, key);
        insert.exec();
        insert.reset();
    }
}

} // namespace vellumora::core::transfer
