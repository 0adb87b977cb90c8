#pragma once

#include "core/store/database.h"

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace vellumora::core::transfer {

// The tables that make up the catalogue, which the export writes, the import replaces and the
// reset empties. A new user-data table is one more name in the list (catalogue_tables.cpp), in
// an order where every table comes after the tables it refers to. Tables that this database does
// not have yet are skipped; columns are read from the database itself.
class CatalogueTables
{
public:
    struct Column
    {
        std::string name;
        bool notNull = false;
        bool hasDefault = false;
        bool primaryKey = false;
    };
    struct Table
    {
        std::string name;
        std::vector<Column> columns;
    };

    // Every catalogue table this database has, with its columns, parents before children.
    static std::vector<Table> present(SQLite::Database& connection);
    // Deletes every row of every catalogue table, children first, in one transaction, with what
    // the tables' ON DELETE actions do to the rows of other tables that refer to them (done
    // here, so the connection may enforce the references or not). The per-row DELETE triggers
    // write what they write for every row, a statement per trigger.
    static void clear(store::Database& db);
    static void clearIn(SQLite::Database& connection);
    // The tables outside the catalogue whose rows refer to catalogue rows.
    static std::vector<std::string> dependantTables(SQLite::Database& connection);
    // The shelf index of books, from each book's id and shelf list (its `subjects` as stored).
    class ShelfIndex
    {
    public:
        void add(std::int64_t bookId, const std::string& subjects);

    private:
        friend class CatalogueTables;
        // Books share a few shelf lists: each is read once.
        std::unordered_map<std::string, std::vector<std::string>> keysOfList_;
        // Each key's books as a JSON array of their ids, without the closing bracket.
        std::map<std::string, std::string> idsOfKey_;
    };

    // Rebuilds what the store derives from the catalogue tables (the shelf index of the books)
    // after they were written row by row: from the books as stored, or from `index` when it was
    // built from the very ids and shelf lists that were written.
    static void rebuildDerived(SQLite::Database& connection);
    static void rebuildDerived(SQLite::Database& connection, ShelfIndex index);
};

} // namespace vellumora::core::transfer
