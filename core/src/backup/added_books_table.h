#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <vector>

namespace vellumora::core::backup {

// A book of the archive that a merge adds: its id there, the id and shelf place it takes here.
struct AddedBook
{
    std::int64_t archiveId = 0;
    std::int64_t liveId = 0;
    std::int64_t position = 0;
};

// Shows `books` (in the order of their live ids) to the statements of one connection as the
// read-only table "merge_added_books" (archive_id, live_id, position), read straight from memory:
// the bulk statements of a merge join it instead of a temporary table written row by row for
// them. A scan of it comes in live id order, so "ORDER BY live_id" costs no sort. `books` must
// stay as it is, and outlive the connection (or the statements that read it).
void addAddedBooksTable(sqlite3* db, const std::vector<AddedBook>& books);

} // namespace vellumora::core::backup
