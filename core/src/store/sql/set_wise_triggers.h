#pragma once

// A table's per-row AFTER triggers restated as one statement for many rows: the change watermark,
// the operation log and the catalogue journal each cost a statement and a statement journal per
// row when they fire; restated, one statement writes the same rows for all of them.

#include <SQLiteCpp/Database.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellumora::core::store {

enum class RowEvent {
    Insert,
    Delete,
};

// One AFTER trigger of a table, as stored and restated.
struct SetWiseTrigger
{
    std::string name;
    std::string sql;     // as stored, to put it back
    bool perRow = false; // false: a statement that does not read the row (run once)

    // What the trigger writes for the table's rows that meet `condition` (SQL over the table's
    // quoted name, e.g. "\"books\".rowid > ?1"), in rowid order; for a trigger that does not read
    // the row, its statement.
    std::string statementFor(const std::string& condition) const;

    std::string head; // up to the WHERE of the restated statement
    std::string tail; // after its condition: the trigger's own condition and the order
};

// Where the single kLogJsonObject call of `sql` starts and ends (one past its closing
// parenthesis); none when `sql` has no such call or more than one.
std::optional<std::pair<std::size_t, std::size_t>> logPayloadCall(const std::string& sql);

// The AFTER triggers of `event` on `table`, restated. Only triggers of a shape that can be
// restated are: a body of one statement, either an INSERT ... VALUES (...) of the row's columns
// (a value may be a subquery that reads another row: restated, it reads that row as it is when
// the statement runs, after all the rows went in or before any goes),
// an INSERT ... SELECT over one other table, or a statement that does not read the row. None
// when the table has any other trigger of that event (nothing may then be set aside), two
// per-row ones writing one table (their rows would interleave otherwise), or no rowid.
std::optional<std::vector<SetWiseTrigger>>
setWiseTriggers(SQLite::Database& db, const std::string& table, RowEvent event);

// Empties `table` inside the caller's transaction, as "DELETE FROM <table>" does: when its
// DELETE triggers can be restated, what they write for every row is written first in one
// statement each (in rowid order), and the rows go with the triggers set aside (put back exactly
// as they were), so that SQLite can drop the table's pages at once where nothing else stops it.
void deleteEveryRow(SQLite::Database& db, const std::string& table);

} // namespace vellumora::core::store
