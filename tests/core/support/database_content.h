#pragma once

// What a library file holds, for comparing two files that should have come out the same.

#include <SQLiteCpp/Database.h>

#include <string>
#include <vector>

namespace vellumora::testing {

// Every schema entry and every row of every table, one line each, sorted; all but the clock:
// times written "now" (the created_at and changed_at columns) differ between two runs, and the
// change watermark and SQLite's id sequences are left out (the watermark moves once for a
// statement that writes many rows where it moved once per row).
std::vector<std::string> contentWithoutClock(SQLite::Database& db);

} // namespace vellumora::testing
