/*
 * Lets SQL scan an in-memory list of books as a virtual table while another thread is still
 * filling it. AddedBooks stores each book first and raises a published count after it, and a
 * reader goes no further than that count. The cursor callbacks step an index and call waitFor,
 * which blocks the statement until the next book is there or finish has closed the list. So
 * reserve must come before the first add, and without finish a scan never ends.
 */
#include "core/backup/added_books_table.h"

#include "core/base/core_error.h"

#include <string>

namespace vellumora::core::backup {

namespace {

enum Column { ArchiveId, LiveId, Position };

// base must stay the first member, here and in Cursor: SQLite holds only a pointer to it, which
// the callbacks cast back to the whole struct.
struct Table
{
    sqlite3_vtab base{};
    const AddedBooks* books = nullptr;
};

struct Cursor
{
    sqlite3_vtab_cursor base{};
    std::size_t at = 0;
    bool atEnd = false;
};

const AddedBooks& booksOf(sqlite3_vtab_cursor* cursor)
{
    return *reinterpret_cast<Table*>(cursor->pVtab)->books;
}

// Waits for the cursor's book; a failure to find the books fails the statement.
int arrive(sqlite3_vtab_cursor* handle)
{
    auto* cursor = reinterpret_cast<Cursor*>(handle);
    try {
        cursor->atEnd = !booksOf(handle).waitFor(cursor->at);
        return SQLITE_OK;
    } catch (const std::exception& e) {
        // SQLite releases this text with sqlite3_free, so the new one has to come from
        // sqlite3_mprintf.
        sqlite3_free(handle->pVtab->zErrMsg);
        handle->pVtab->zErrMsg = sqlite3_mprintf("%s", e.what());
        return SQLITE_ERROR;
    }
}

int connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** table, char**)
{
    const int rc = sqlite3_declare_vtab(
        db, "CREATE TABLE x(archive_id INTEGER, live_id INTEGER, position INTEGER)");
    if (rc != SQLITE_OK)
        return rc;
    auto* made = new Table;
    made->books = static_cast<const AddedBooks*>(aux);
    *table = &made->base;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* table)
{
    delete reinterpret_cast<Table*>(table);
    return SQLITE_OK;
}

// Only whole scans: SQLite checks every constraint on the rows itself.
int bestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    info->estimatedCost = 1e6;
    info->estimatedRows = 100'000;
    // Only a lone ascending sort on live_id matches the order of the list; for any other ORDER BY
    // the flag stays unset and SQLite sorts the rows itself.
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
    // A cursor may be filtered again, as in the inner loop of a join; arrive sets atEnd anew, so
    // only the index goes back.
    reinterpret_cast<Cursor*>(cursor)->at = 0;
    return arrive(cursor);
}

int next(sqlite3_vtab_cursor* cursor)
{
    ++reinterpret_cast<Cursor*>(cursor)->at;
    return arrive(cursor);
}

int eof(sqlite3_vtab_cursor* cursor)
{
    return reinterpret_cast<Cursor*>(cursor)->atEnd;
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

void AddedBooks::add(const AddedBook& book)
{
    // Growing would move the books under a reader.
    if (books_.size() == books_.capacity())
        throw CoreError("The merge found more books to add than the archive holds");
    books_.push_back(book);
    // Only the adding thread changes the count, so a relaxed load will do; the release store below
    // makes the book's fields visible to a reader that sees the new count.
    const auto count = published_.load(std::memory_order_relaxed) + 1;
    published_.store(count, std::memory_order_release);
    // A reader waiting for a book is woken now and then rather than for each.
    if (count % 256 == 0) {
        {
            // Empty on purpose: a reader that has just found its book missing holds the mutex
            // until it sleeps, so taking it here keeps the wake-up from falling in between. With
            // 300 books, a sleeping reader is woken at 256 and then by finish.
            std::lock_guard lock(mutex_);
        }
        changed_.notify_all();
    }
}

void AddedBooks::finish(std::exception_ptr failure)
{
    {
        std::lock_guard lock(mutex_);
        complete_ = true;
        failure_ = std::move(failure);
        published_.store(books_.size(), std::memory_order_release);
    }
    changed_.notify_all();
}

bool AddedBooks::waitFor(std::size_t i) const
{
    // Books already published are handed out without the lock, even after a failure; the failure
    // is thrown only to a reader that gets past this point.
    if (i < published_.load(std::memory_order_acquire))
        return true;
    std::unique_lock lock(mutex_);
    changed_.wait(lock,
                  [&] { return i < published_.load(std::memory_order_acquire) || complete_; });
    if (failure_)
        std::rethrow_exception(failure_);
    return i < published_.load(std::memory_order_acquire);
}

void addAddedBooksTable(sqlite3* db, const AddedBooks& books)
{
    const int rc = sqlite3_create_module_v2(db, "merge_added_books", &kModule,
                                            const_cast<AddedBooks*>(&books), nullptr);
    if (rc != SQLITE_OK)
        throw CoreError(std::string("Cannot prepare the merge: ") + sqlite3_errmsg(db));
}

} // namespace vellumora::core::backup
