/*
 * Stores the copies of books and guards what may be written to them. The public methods open one
 * read or write on the database and run both their checks and their statements inside it, while
 * the functions taking a connection join a transaction the caller already holds. Creating and
 * replacing go through the same steps: check the texts, require the book, settle the library,
 * write, then read the row back so the caller gets what was stored. A missing record, a missing
 * library or a copy in the wrong state is reported by an exception, not by an empty result.
 */
#include "core/store/books/copy_repository.h"

#include "core/store/row_rules.h"

#include "core/store/library/library_repository.h"
#include "core/store/sql/deferred_insert_triggers.h"
#include "core/store/sql/record_errors.h"
#include "core/store/sql/sql_values.h"
#include "core/store/sql/text_limits.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::store {

namespace {

// The order is a contract: readCopy() fetches by position, so a column added or moved here must
// change there, in the joined list below and in kCopyColumnCount.
constexpr const char* kCopyColumns =
    "id, book_id, library_id, acquisition_date, notes, status, is_temporary, price, "
    "lender_display_name, lender_peer_id, borrow_due_date, borrow_source, created_at, updated_at";

// The same columns prefixed for a join with the books ("k" is the copy).
constexpr const char* kJoinedCopyColumns =
    "k.id, k.book_id, k.library_id, k.acquisition_date, k.notes, k.status, k.is_temporary, "
    "k.price, k.lender_display_name, k.lender_peer_id, k.borrow_due_date, k.borrow_source, "
    "k.created_at, k.updated_at";
// Also the index of the first column that a query adds after the copy's own, as borrowed() does.
constexpr int kCopyColumnCount = 14;

// "SELECT <columns> <rest>".
std::string selectCopies(const char* columns, const char* rest)
{
    std::string sql = "SELECT ";
    sql.append(columns).append(" ").append(rest);
    return sql;
}

// Expects a statement standing on a row whose first columns are those of kCopyColumns. A NULL
// price leaves the field absent, which keeps an unknown price apart from a price of 0.
BookCopy readCopy(const SQLite::Statement& s)
{
    BookCopy c;
    c.id = s.getColumn(0).getInt64();
    c.bookId = s.getColumn(1).getInt();
    c.libraryId = s.getColumn(2).getInt();
    c.acquisitionDate = columnText(s, 3);
    c.notes = columnText(s, 4);
    c.status = s.getColumn(5).getString();
    c.isTemporary = s.getColumn(6).getInt() != 0;
    if (!s.getColumn(7).isNull())
        c.price = s.getColumn(7).getDouble();
    c.lenderDisplayName = columnText(s, 8);
    c.lenderPeerId = columnInt(s, 9);
    c.borrowDueDate = columnText(s, 10);
    c.borrowSource = columnText(s, 11);
    c.createdAt = s.getColumn(12).getString();
    c.updatedAt = s.getColumn(13).getString();
    return c;
}

// Binds the caller's fields as ?1 … ?11: book, library, then the columns after them in the order
// of kCopyColumns up to borrow_source.
void bindFields(SQLite::Statement& s, const BookCopy& c, std::int32_t libraryId)
{
    // The library comes as its own argument because the resolved one can differ from c.libraryId.
    // Parameters from ?12 on (the time stamps, and the id in an update) are left to the caller.
    s.bind(1, c.bookId);
    s.bind(2, libraryId);
    bindOptional(s, 3, c.acquisitionDate);
    bindOptional(s, 4, c.notes);
    s.bind(5, c.status);
    bindBool(s, 6, c.isTemporary);
    bindOptional(s, 7, c.price);
    bindOptional(s, 8, c.lenderDisplayName);
    bindOptional(s, 9, c.lenderPeerId);
    bindOptional(s, 10, c.borrowDueDate);
    bindOptional(s, 11, c.borrowSource);
}

std::optional<BookCopy> findCopy(SQLite::Database& db, std::int64_t id)
{
    SQLite::Statement query(db, selectCopies(kCopyColumns, "FROM copies WHERE id = ?"));
    query.bind(1, id);
    if (!query.executeStep())
        return std::nullopt;
    return readCopy(query);
}

// Serves both lookups by a caller's id and the reading back of a row just written.
BookCopy copyOrThrow(SQLite::Database& db, std::int64_t id)
{
    if (auto copy = findCopy(db, id))
        return *copy;
    throw MissingRecord("Copy " + std::to_string(id) + " not found");
}

// Run before a write so that an unknown book is reported as a MissingRecord naming its id;
// forBook() uses it to tell an unknown book from one without copies.
void requireBookOfCopy(SQLite::Database& db, std::int32_t bookId)
{
    SQLite::Statement query(db, "SELECT 1 FROM books WHERE id = ?");
    query.bind(1, bookId);
    if (!query.executeStep())
        throw MissingRecord("Book " + std::to_string(bookId) + " not found");
}

// Needs no database, so callers run it before any lookup. A status made only of spaces, tabs and
// line breaks counts as empty.
void checkFields(const BookCopy& copy)
{
    TextLimits::check("status", copy.status);
    TextLimits::check("acquisition_date", copy.acquisitionDate);
    TextLimits::check("notes", copy.notes);
    TextLimits::check("lender_display_name", copy.lenderDisplayName);
    TextLimits::check("borrow_due_date", copy.borrowDueDate);
    TextLimits::check("borrow_source", copy.borrowSource);
    if (copy.status.find_first_not_of(" \t\r\n") == std::string::npos)
        throw CoreError("status must not be empty");
}

// The library rows belong to the first-run set-up, whose table may not exist yet (a database
// that never ran it): then no library exists.
bool hasLibraryTable(SQLite::Database& db)
{
    // Asks the schema first, because preparing a query on a table that does not exist would itself
    // fail.
    SQLite::Statement query(
        db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'libraries'");
    return query.executeStep();
}

// The library a copy goes to: the one asked for when it exists, the set-up's library when none
// was asked for. MissingLibrary otherwise, in the words SQLite uses for a broken reference.
std::int32_t resolveLibrary(SQLite::Database& db, std::optional<std::int32_t> asked)
{
    const bool table = hasLibraryTable(db);
    if (asked) {
        // A copy is this installation's: no other library row than its own.
        if (table) {
            // The installation's own library is the row with the lowest id. With rows 3 and 5,
            // asking for 3 succeeds, while 5 ends in MissingLibrary although its row exists.
            SQLite::Statement query(db, "SELECT 1 FROM libraries WHERE id = ?1 AND id = (SELECT "
                                        "min(id) FROM libraries)");
            query.bind(1, *asked);
            if (query.executeStep())
                return *asked;
        }
        throw MissingLibrary("FOREIGN KEY constraint failed: library " + std::to_string(*asked) +
                             " does not exist");
    }
    if (table) {
        // min() over an empty table still answers one row, holding NULL, so having a row is not
        // enough to have a library.
        SQLite::Statement query(db, "SELECT min(id) FROM libraries");
        if (query.executeStep() && !query.getColumn(0).isNull())
            return query.getColumn(0).getInt();
    }
    throw MissingLibrary("FOREIGN KEY constraint failed: the library is not set up yet");
}

} // namespace

// Copies come in id order. A book without copies gives an empty list, an unknown book throws.
std::vector<BookCopy> CopyRepository::forBook(std::int32_t bookId) const
{
    return db_.read([&](SQLite::Database& db) {
        requireBookOfCopy(db, bookId);
        SQLite::Statement query(
            db, selectCopies(kCopyColumns, "FROM copies WHERE book_id = ? ORDER BY id"));
        query.bind(1, bookId);
        std::vector<BookCopy> copies;
        while (query.executeStep())
            copies.push_back(readCopy(query));
        return copies;
    });
}

BookCopy CopyRepository::get(std::int64_t id) const
{
    return db_.read([&](SQLite::Database& db) { return copyOrThrow(db, id); });
}

BookCopy CopyRepository::create(const BookCopy& copy, std::optional<std::int32_t> libraryId)
{
    return db_.write([&](SQLite::Database& db) { return createIn(db, copy, libraryId); });
}

// The library is taken from `libraryId` alone; the id, library and time stamps inside `copy` are
// ignored. Must run inside a write the caller has open.
BookCopy CopyRepository::createIn(SQLite::Database& db, const BookCopy& copy,
                                  std::optional<std::int32_t> libraryId)
{
    checkFields(copy);
    requireBookOfCopy(db, copy.bookId);
    const auto library = resolveLibrary(db, libraryId);
    // ?12 is used twice, so a new copy starts with equal creation and update times.
    SQLite::Statement insert(db,
                             "INSERT INTO copies (book_id, library_id, acquisition_date, notes, "
                             "status, is_temporary, price, lender_display_name, "
                             "lender_peer_id, borrow_due_date, borrow_source, created_at, "
                             "updated_at) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12)");
    bindFields(insert, copy, library);
    insert.bind(12, utcNowText());
    insert.exec();
    return copyOrThrow(db, db.getLastInsertRowid());
}

// Replaces every field the caller controls: an optional field left absent is stored as NULL, not
// kept. The id and created_at stay, since the update does not set them.
BookCopy CopyRepository::replace(std::int64_t id, const BookCopy& copy)
{
    checkFields(copy);
    return db_.write([&](SQLite::Database& db) {
        const auto stored = copyOrThrow(db, id);
        requireBookOfCopy(db, copy.bookId);
        // A library that is already stored stays valid even if its row went away since.
        const auto library = copy.libraryId == stored.libraryId
                                 ? stored.libraryId
                                 : resolveLibrary(db, copy.libraryId);
        SQLite::Statement update(
            db, "UPDATE copies SET book_id = ?1, library_id = ?2, acquisition_date = ?3, "
                "notes = ?4, status = ?5, is_temporary = ?6, price = ?7, "
                "lender_display_name = ?8, lender_peer_id = ?9, borrow_due_date = ?10, "
                "borrow_source = ?11, updated_at = ?12 WHERE id = ?13");
        bindFields(update, copy, library);
        update.bind(12, utcNowText());
        update.bind(13, id);
        update.exec();
        return copyOrThrow(db, id);
    });
}

void CopyRepository::remove(std::int64_t id)
{
    db_.write([&](SQLite::Database& db) {
        SQLite::Statement del(db, "DELETE FROM copies WHERE id = ?");
        del.bind(1, id);
        // exec() answers the number of rows deleted, so zero means there was no such copy and no
        // separate lookup is needed.
        if (del.exec() == 0)
            throw MissingRecord("Copy " + std::to_string(id) + " not found");
    });
}

// Lists the copies whose status is exactly 'borrowed', each with the details of its book, in the
// order of the copies' ids.
std::vector<BorrowedCopy> CopyRepository::borrowed() const
{
    return db_.read([](SQLite::Database& db) {
        SQLite::Statement query(
            db, selectCopies(kJoinedCopyColumns,
                             ", b.title, b.author, b.cover_url, b.isbn FROM copies k "
                             "JOIN books b ON b.id = k.book_id "
                             "WHERE k.status = 'borrowed' ORDER BY k.id"));
        std::vector<BorrowedCopy> list;
        while (query.executeStep()) {
            // The book's columns follow the copy's 14: title at 14, author at 15, cover_url at 16
            // and isbn at 17. The title is read as plain text, the other three may be NULL.
            BorrowedCopy item{readCopy(query), query.getColumn(kCopyColumnCount).getString(),
                              columnText(query, kCopyColumnCount + 1),
                              columnText(query, kCopyColumnCount + 2),
                              columnText(query, kCopyColumnCount + 3)};
            list.push_back(std::move(item));
        }
        return list;
    });
}

// Giving back deletes the row, so the copy is read first and that record is the answer. Any status
// other than "borrowed" is a conflict and leaves the row in place.
BookCopy CopyRepository::giveBack(std::int64_t id)
{
    return db_.write([&](SQLite::Database& db) {
        const auto copy = copyOrThrow(db, id);
        if (copy.status != "borrowed")
            throw RecordConflict("Copy " + std::to_string(id) + " is not a borrowed copy (status " +
                                 copy.status + ")");
        SQLite::Statement del(db, "DELETE FROM copies WHERE id = ?");
        del.bind(1, id);
        del.exec();
        return copy;
    });
}

// Gives one available copy to each owned book with an id above `afterBookId`: with 40, books 41
// and up are covered. Existing copies are not looked for, so a second call with the same mark
// would add another copy to each. Answers the number of copies made.
std::int64_t CopyRepository::addFirstCopiesIn(SQLite::Database& db, std::int64_t afterBookId,
                                              bool bulk)
{
    // A cheap probe: with no owned book past the mark, it returns before the library is looked up
    // or any trigger is set aside.
    SQLite::Statement owned(db, "SELECT 1 FROM books WHERE id > ? AND owned = 1 LIMIT 1");
    owned.bind(1, afterBookId);
    if (!owned.executeStep())
        return 0;
    const auto library = RowRules::libraryRow(db);
    // For a long list the insert triggers of copies are set aside before the insert, and finish()
    // must follow it to write what they would have recorded.
    std::optional<DeferredInsertTriggers> deferred;
    if (bulk)
        deferred.emplace(db, "copies");
    // One statement makes all the copies, in book id order and with the same time stamp.
    SQLite::Statement insert(
        db, "INSERT INTO copies (book_id, library_id, status, is_temporary, created_at, "
            "updated_at) SELECT id, ?1, 'available', 0, ?2, ?2 FROM books "
            "WHERE id > ?3 AND owned = 1 ORDER BY id");
    insert.bind(1, library);
    insert.bind(2, utcNowText());
    insert.bind(3, afterBookId);
    const int made = insert.exec();
    if (deferred)
        deferred->finish();
    return made;
}

} // namespace vellumora::core::store
