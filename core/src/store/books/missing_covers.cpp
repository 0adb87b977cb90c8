/*
 * Hands out books that lack a cover, records when each was looked up, and stores a cover once one
 * is found. A recorded look-up keeps its book out of later batches until the retry time has
 * passed, so a book that gets neither a note nor a cover comes up again in the next batch.
 */
#include "core/store/books/missing_covers.h"

#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::store {

std::vector<MissingCovers::Book>
MissingCovers::next(std::size_t limit, std::chrono::system_clock::duration retryAfter) const
{
    // With a `retryAfter` of 24 hours, a look-up recorded 23 hours ago is still held back.
    const std::string cutoff = utcText(std::chrono::system_clock::now() - retryAfter);
    return db_.read([&](SQLite::Database& db) {
        SQLite::Statement query(db, kNextQuery);
        query.bind(1, cutoff);
        query.bind(2, static_cast<std::int64_t>(limit));
        std::vector<Book> books;
        while (query.executeStep())
            books.push_back({query.getColumn(0).getInt(), query.getColumn(1).getString()});
        return books;
    });
}

void MissingCovers::noteLookup(std::int32_t bookId)
{
    db_.write([&](SQLite::Database& db) {
        // Selecting the id from `books` makes this a no-op for a book that is gone.
        SQLite::Statement note(db,
                               "INSERT INTO cover_lookups (book_id, attempted_at) SELECT id, ?1 "
                               "FROM books WHERE id = ?2 ON CONFLICT (book_id) DO UPDATE SET "
                               "attempted_at = excluded.attempted_at");
        note.bind(1, utcNowText());
        note.bind(2, bookId);
        note.exec();
    });
}

bool MissingCovers::fill(std::int32_t bookId, const std::string& coverUrl)
{
    return db_.write([&](SQLite::Database& db) {
        SQLite::Statement update(db,
                                 "UPDATE books SET cover_url = ?1, updated_at = ?2 "
                                 "WHERE id = ?3 AND (cover_url IS NULL OR trim(cover_url) = '')");
        update.bind(1, coverUrl);
        update.bind(2, utcNowText());
        update.bind(3, bookId);
        return update.exec() > 0;
    });
}

} // namespace vellumora::core::store
