#include "core/backup/added_books_table.h"

#include "core/base/core_error.h"

#include <string>

namespace vellumora::core::backup {

namespace {

enum Column { ArchiveId, LiveId, Position };

struct Table
{
    sqlite3_vtab base{};
    const std::vector<AddedBook>* books = nullptr;
};

struct Cursor
{
    sqlite3_vtab_cursor base{};
    std::size_t at = 0;
};

const std::vector<AddedBook>& booksOf(sqlite3_vtab_cursor* cursor)
{
    return *reinterpret_cast<Table*>(cursor->pVtab)->books;
}

int connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** table, char**)
{
    const int rc = sqlite3_declare_vtab(
        db, "CREATE TABLE x(archive_id INTEGER, live_id INTEGER, position INTEGER)");
    if (rc != SQLITE_OK)
        return rc;
    auto* made = new Table;
    made->books = static_cast<const std::vector<AddedBook>*>(aux);
    *table = &made->base;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* table)
{
    delete reinterpret_cast<Table*>(table);
    return SQLITE_OK;
}

// Only whole scans: SQLite checks every constraint on the rows itself.
int bestIndex(sqlite3_vtab* table, sqlite3_index_info* info)
{
    const auto rows = static_cast<double>(reinterpret_cast<Table*>(table)->books->size());
    info->estimatedCost = rows + 1;
    info->estimatedRows = static_cast<sqlite3_int64>(rows) + 1;
    if (info->nOrderBy == 1 && info->aOrderBy[0].iColumn == LiveId && !info->aOrderBy[0].desc)
        info->orderByConsumed = 1;
    return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** cursor)
{
    *cursor = &(new Cursor)->base;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* cursor)
{
    delete reinterpret_cast<Cursor*>(cursor);
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* cursor, int, const char*, int, sqlite3_value**)
{
    reinterpret_cast<Cursor*>(cursor)->at = 0;
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* cursor)
{
    ++reinterpret_cast<Cursor*>(cursor)->at;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* cursor)
{
    return reinterpret_cast<Cursor*>(cursor)->at >= booksOf(cursor).size();
}

int column(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column)
{
    const auto& book = booksOf(cursor)[reinterpret_cast<Cursor*>(cursor)->at];
    sqlite3_result_int64(context, column == ArchiveId ? book.archiveId
                                  : column == LiveId  ? book.liveId
                                                      : book.position);
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* id)
{
    *id = static_cast<sqlite3_int64>(reinterpret_cast<Cursor*>(cursor)->at);
    return SQLITE_OK;
}

sqlite3_module makeModule()
{
    sqlite3_module module{};
    // No xCreate: the table exists by its name alone and cannot be made with CREATE VIRTUAL TABLE.
    module.xConnect = connect;
    module.xBestIndex = bestIndex;
    module.xDisconnect = disconnect;
    module.xDestroy = disconnect;
    module.xOpen = open;
    module.xClose = close;
    module.xFilter = filter;
    module.xNext = next;
    module.xEof = eof;
    module.xColumn = column;
    module.xRowid = rowid;
    return module;
}

const sqlite3_module kModule = makeModule();

} // namespace

void addAddedBooksTable(sqlite3* db, const std::vector<AddedBook>& books)
{
    const int rc = sqlite3_create_module_v2(db, "merge_added_books", &kModule,
                                            const_cast<std::vector<AddedBook>*>(&books), nullptr);
    if (rc != SQLITE_OK)
        throw CoreError(std::string("Cannot prepare the merge: ") + sqlite3_errmsg(db));
}

} // namespace vellumora::core::backup
