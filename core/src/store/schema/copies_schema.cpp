#include "core/store/schema/schema_steps.h"

#include "core/store/schema_sql.h"

namespace vellumora::core::store::schema {

namespace {

// Every column of a book that a change of the row can touch, for the operation log payload: the
// first triggers' columns and the language.
const std::vector<std::string>& bookLogColumns()
{
    static const std::vector<std::string> columns = [] {
        std::vector<std::string> all = firstBookLogColumns();
        all.push_back("language");
        return all;
    }();
    return columns;
}

} // namespace

// The copies of the books: the physical copies the library owns and the ones it borrowed (from a
// contact or a peer library; the lender columns say from whom and until when).
//
// "library_id" names the library row that the first-run set-up creates. That row lives in a later
// schema step, so the column carries no SQL foreign key: the copy repository checks the id against
// the library row itself and answers the same "FOREIGN KEY" failure SQLite would.
//
// The status is free text checked by the writers; the copy screens use "available", "borrowed",
// "loaned", "lost" and "damaged".
//
// Books also gain their language here, and the book log triggers are rewritten to carry it.
std::string copiesStep()
{
    return R"SQL(
CREATE TABLE copies (
    id                  INTEGER PRIMARY KEY AUTOINCREMENT,
    book_id             INTEGER NOT NULL REFERENCES books (id) ON DELETE CASCADE,
    library_id          INTEGER NOT NULL,
    acquisition_date    TEXT,
    notes               TEXT,
    status              TEXT NOT NULL DEFAULT 'available',
    is_temporary        INTEGER NOT NULL DEFAULT 0,
    price               REAL,
    lender_display_name TEXT,
    lender_peer_id      INTEGER,
    borrow_due_date     TEXT,
    borrow_source       TEXT,
    created_at          TEXT NOT NULL,
    updated_at          TEXT NOT NULL
);
CREATE INDEX copies_by_book ON copies (book_id, id);
CREATE INDEX copies_by_status ON copies (status, book_id);

ALTER TABLE books ADD COLUMN language TEXT;
DROP TRIGGER books_oplog_insert;
DROP TRIGGER books_oplog_update;
DROP TRIGGER books_oplog_delete;
)SQL" + watermarkTriggers("copies") +
           operationLogTriggers("copies", "copy",
                                {"id", "book_id", "library_id", "acquisition_date", "notes",
                                 "status", "is_temporary", "price", "lender_display_name",
                                 "lender_peer_id", "borrow_due_date", "borrow_source", "created_at",
                                 "updated_at"}) +
           operationLogTriggers("books", "book", bookLogColumns());
}

} // namespace vellumora::core::store::schema
