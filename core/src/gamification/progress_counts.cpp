/*
 * Gathers the numbers that the tracks, the streak and the goal start from, leaving the counting to
 * SQL. Book counts come from one statement, loans and edits from the operation log and, where it
 * exists, the loans table. Reading spans are passed on as unchecked day texts; readingStreak drops
 * those that are no day.
 */
#include "core/gamification/progress_counts.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>

namespace vellumora::core::gamification {

namespace {

std::int64_t countOf(SQLite::Database& db, const char* sql)
{
    return db.execAndGet(sql).getInt64();
}

} // namespace

bool hasTable(SQLite::Database& db, const std::string& table)
{
    SQLite::Statement query(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    query.bind(1, table);
    return query.executeStep();
}

LibraryCounts readLibraryCounts(SQLite::Database& db, const std::string& today)
{
    const std::string year = today.substr(0, 4);
    LibraryCounts counts;
    {
        // One pass over the books for the three counts.
        SQLite::Statement books(
            db, "SELECT total(owned = 1), total(reading_status = 'read'), "
                "total(reading_status = 'read' AND "
                "substr(coalesce(finished_reading_at, updated_at), 1, 4) = ?1) FROM books");
        books.bind(1, year);
        books.executeStep();
        // total() gives 0.0 for an empty table, where sum() would give NULL, and a condition on a
        // NULL column adds nothing.
        counts.booksOwned = books.getColumn(0).getInt64();
        counts.booksRead = books.getColumn(1).getInt64();
        counts.readThisYear = books.getColumn(2).getInt64();
    }

    const std::int64_t loansLogged = countOf(
        db,
        "SELECT COUNT(*) FROM operation_log WHERE entity_type = 'loan' AND operation = 'INSERT'");
    const std::int64_t loansHeld =
        hasTable(db, "loans") ? countOf(db, "SELECT COUNT(*) FROM loans") : 0;
    // With 2 loans held and 5 logged this gives 5; with 4 held and none logged, 4.
    counts.loansMade = std::max(loansHeld, loansLogged);

    counts.catalogueEdits =
        countOf(db, "SELECT COUNT(*) FROM operation_log WHERE status = 'applied' AND entity_type "
                    "IN ('book', 'note', 'tag', 'copy', 'collection', 'collection_book')");

    // UNION also removes equal rows, so ten notes written on one day yield a single span.
    SQLite::Statement spans(
        db, "SELECT substr(started_reading_at, 1, 10), CASE "
            "WHEN finished_reading_at IS NOT NULL THEN substr(finished_reading_at, 1, 10) "
            "WHEN reading_status = 'reading' THEN ?1 "
            "ELSE substr(started_reading_at, 1, 10) END "
            "FROM books WHERE started_reading_at IS NOT NULL OR finished_reading_at IS NOT NULL "
            "UNION SELECT substr(created_at, 1, 10), substr(created_at, 1, 10) FROM book_notes");
    spans.bind(1, today);
    while (spans.executeStep()) {
        const auto last = spans.getColumn(1).getString();
        // The first day is NULL for a book with a finish date but no start; the span then shrinks
        // to the finish day.
        const auto first = spans.getColumn(0).isNull() ? last : spans.getColumn(0).getString();
        counts.readingSpans.push_back({first, last});
    }
    return counts;
}

} // namespace vellumora::core::gamification
