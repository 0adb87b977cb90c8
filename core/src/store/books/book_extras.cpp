#include "core/store/books/book_extras.h"

#include "core/store/database.h"
#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

namespace vellumora::core::store {

namespace {
// A copy is free for lending while its status is "available" (not lent, borrowed, lost...).
constexpr const char* kAvailable = "available";
} // namespace

BookExtras BookExtras::of(SQLite::Database& db, std::int32_t bookId)
{
    // Asked once per book of a page: kept prepared with the reader (see ReusedStatement).
    static const std::string sql =
        "SELECT b.language, (SELECT COUNT(*) FROM copies c WHERE "
        "c.book_id = b.id AND c.status = ?2) FROM books b WHERE b.id = ?1";
    const ReusedStatement query(db, sql);
    sqlite3_stmt* s = query.get();
    sqlite3_bind_int(s, 1, bookId);
    sqlite3_bind_text(s, 2, kAvailable, -1, SQLITE_STATIC);
    BookExtras extras;
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        if (sqlite3_column_type(s, 0) != SQLITE_NULL)
            extras.language = std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                                          static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
        extras.availableCopies = sqlite3_column_int64(s, 1);
    } else if (rc != SQLITE_DONE) {
        throw SQLite::Exception(db.getHandle(), rc);
    }
    return extras;
}

std::unordered_map<std::int32_t, BookExtras> BookExtras::all(SQLite::Database& db)
{
    std::unordered_map<std::int32_t, BookExtras> extras;
    SQLite::Statement languages(db, "SELECT id, language FROM books WHERE language IS NOT NULL");
    while (languages.executeStep())
        extras[languages.getColumn(0).getInt()].language = languages.getColumn(1).getString();
    SQLite::Statement counts(
        db, "SELECT book_id, COUNT(*) FROM copies WHERE status = ? GROUP BY book_id");
    counts.bind(1, kAvailable);
    while (counts.executeStep())
        extras[counts.getColumn(0).getInt()].availableCopies = counts.getColumn(1).getInt64();
    return extras;
}

void BookExtras::setLanguage(SQLite::Database& db, std::int32_t bookId,
                             const std::optional<std::string>& language)
{
    // Only a change writes, so that an unchanged language adds no operation log entry.
    SQLite::Statement update(db, "UPDATE books SET language = ?1 WHERE id = ?2 AND "
                                 "language IS NOT ?1");
    bindOptional(update, 1, language);
    update.bind(2, bookId);
    update.exec();
}

} // namespace vellumora::core::store
