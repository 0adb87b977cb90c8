#pragma once

#include <SQLiteCpp/Database.h>

#include "core/gamification/reading_streak.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vellumora::core::gamification {

// What the tracks, the streak and the goal are computed from, read in one snapshot.
struct LibraryCounts
{
    std::int64_t booksOwned = 0;
    std::int64_t booksRead = 0;
    // Books read in the year of `today` (see readLibraryCounts()).
    std::int64_t readThisYear = 0;
    std::int64_t loansMade = 0;
    std::int64_t catalogueEdits = 0;
    // When the user was reading (days "YYYY-MM-DD" as the dates were stored, UTC for the store's
    // own times): from a book's start to its finish, from its start to `today` while it is being
    // read, the start or finish day alone when only one is known, and the day of every note.
    std::vector<ReadingSpan> readingSpans;
};

// Reads the counts inside the caller's read transaction.
//
// - A book is read when its status is "read". It counts for the year of its finish date, or, when
//   it has none, for the year it was last changed in (marking a book read changes it).
// - Loans made: the loans the library holds, or, when more, the loans ever created according to
//   the operation log (cleaning up returned loans must not lower the track). Without a loans
//   table (a library from before loans existed) only the log counts.
// - Catalogue edits: applied operation log entries about books, notes, shelves, copies and
//   collections.
LibraryCounts readLibraryCounts(SQLite::Database& db, const std::string& today);

// True when the database has a table of that name.
bool hasTable(SQLite::Database& db, const std::string& table);

} // namespace vellumora::core::gamification
