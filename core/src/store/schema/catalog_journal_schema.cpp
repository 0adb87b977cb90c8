#include "core/store/schema/schema_steps.h"

namespace vellumora::core::store::schema {

// The change journal of the own catalogue, read by the peer listener: one row per change of a
// book or of its copies, numbered in order. Peers keep the number they last saw (the catalogue
// cursor) and ask only for the books changed after it. Unlike the operation log, which the user
// may clear, rows leave only from the oldest end (pruning); a cursor older than the oldest row
// left must fetch the whole catalogue again.
//
// Not user data: no watermark or operation log triggers.
std::string catalogJournalStep()
{
    return R"SQL(
CREATE TABLE catalog_journal (
    cursor     INTEGER PRIMARY KEY AUTOINCREMENT,
    book_id    INTEGER NOT NULL,
    changed_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX catalog_journal_by_book ON catalog_journal (book_id, cursor);
-- The numbering starts with the books already there, so that a first journal row is never
-- mistaken for the start of history.
INSERT INTO catalog_journal (book_id) SELECT 0 WHERE EXISTS (SELECT 1 FROM books);

CREATE TRIGGER catalog_journal_book_insert AFTER INSERT ON books
BEGIN INSERT INTO catalog_journal (book_id) VALUES (NEW.id); END;
CREATE TRIGGER catalog_journal_book_update AFTER UPDATE ON books
BEGIN INSERT INTO catalog_journal (book_id) VALUES (NEW.id); END;
CREATE TRIGGER catalog_journal_book_delete AFTER DELETE ON books
BEGIN INSERT INTO catalog_journal (book_id) VALUES (OLD.id); END;
CREATE TRIGGER catalog_journal_copy_insert AFTER INSERT ON copies
BEGIN INSERT INTO catalog_journal (book_id) VALUES (NEW.book_id); END;
CREATE TRIGGER catalog_journal_copy_update AFTER UPDATE OF status, book_id ON copies
BEGIN INSERT INTO catalog_journal (book_id) VALUES (NEW.book_id); END;
CREATE TRIGGER catalog_journal_copy_delete AFTER DELETE ON copies
BEGIN INSERT INTO catalog_journal (book_id) VALUES (OLD.book_id); END;
)SQL";
}

} // namespace vellumora::core::store::schema
