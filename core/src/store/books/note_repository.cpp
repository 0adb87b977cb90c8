/*
 * Lists, adds, changes and deletes the notes of books. Adding and changing check the text before
 * the write begins, then read the row back inside that write, so the caller gets the note as
 * stored, with its id and times. An unknown book or note gives an empty result or false rather
 * than an exception.
 */
#include "core/store/books/note_repository.h"

#include "core/store/sql/sql_values.h"
#include "core/store/sql/text_limits.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::store {

using protocol::CoreBookNote;

namespace {

// readNote reads these by position, so the two have to change together.
constexpr const char* kNoteColumns = "id, book_id, content, page, created_at, updated_at";

CoreBookNote readNote(const SQLite::Statement& s)
{
    CoreBookNote n;
    n.id = s.getColumn(0).getInt();
    n.bookId = s.getColumn(1).getInt();
    n.content = s.getColumn(2).getString();
    // A note may have no page; a plain getInt would turn that NULL into page 0.
    n.page = columnInt(s, 3);
    n.createdAt = s.getColumn(4).getString();
    n.updatedAt = s.getColumn(5).getString();
    return n;
}

std::optional<CoreBookNote> findNoteIn(SQLite::Database& db, std::int64_t id)
{
    SQLite::Statement query(db, std::string("SELECT ") + kNoteColumns +
                                    " FROM book_notes WHERE id = ?");
    query.bind(1, id);
    if (!query.executeStep())
        return std::nullopt;
    return readNote(query);
}

} // namespace

std::vector<CoreBookNote> NoteRepository::listForBook(std::int32_t bookId) const
{
    return db_.read([bookId](SQLite::Database& db) {
        // Ordered by id rather than by time, so editing a note does not move it in the list.
        SQLite::Statement query(db, std::string("SELECT ") + kNoteColumns +
                                        " FROM book_notes WHERE book_id = ? ORDER BY id DESC");
        query.bind(1, bookId);
        std::vector<CoreBookNote> notes;
        while (query.executeStep())
            notes.push_back(readNote(query));
        return notes;
    });
}

std::optional<CoreBookNote> NoteRepository::create(std::int32_t bookId, const std::string& content,
                                                   std::optional<std::int32_t> page)
{
    TextLimits::check("content", content);
    return db_.write([&](SQLite::Database& db) -> std::optional<CoreBookNote> {
        // Looked up in the same write as the insert, so a missing book gives an empty result
        // before any row is added.
        SQLite::Statement book(db, "SELECT 1 FROM books WHERE id = ?");
        book.bind(1, bookId);
        if (!book.executeStep())
            return std::nullopt;
        // ?4 fills both time columns, so a new note's creation and update times are equal.
        SQLite::Statement insert(db, "INSERT INTO book_notes (book_id, content, page, created_at, "
                                     "updated_at) VALUES (?1, ?2, ?3, ?4, ?4)");
        insert.bind(1, bookId);
        insert.bind(2, content);
        bindOptional(insert, 3, page);
        insert.bind(4, utcNowText());
        insert.exec();
        return findNoteIn(db, db.getLastInsertRowid());
    });
}

std::optional<CoreBookNote> NoteRepository::update(std::int32_t noteId, const std::string& content,
                                                   std::optional<std::int32_t> page)
{
    TextLimits::check("content", content);
    return db_.write([&](SQLite::Database& db) -> std::optional<CoreBookNote> {
        SQLite::Statement update(
            db, "UPDATE book_notes SET content = ?1, page = ?2, updated_at = ?3 WHERE id = ?4");
        update.bind(1, content);
        bindOptional(update, 2, page);
        update.bind(3, utcNowText());
        update.bind(4, noteId);
        // SQLite counts matched rows even when their values stay the same, so 0 means that there
        // is no such note.
        if (update.exec() == 0)
            return std::nullopt;
        return findNoteIn(db, noteId);
    });
}

bool NoteRepository::remove(std::int32_t noteId)
{
    return db_.write([noteId](SQLite::Database& db) {
        SQLite::Statement del(db, "DELETE FROM book_notes WHERE id = ?");
        del.bind(1, noteId);
        return del.exec() > 0;
    });
}

} // namespace vellumora::core::store
