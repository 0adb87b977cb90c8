#pragma once

// Rows of one table taken as they are from another schema of the same connection (an attached
// database of this schema version), by their column names, and the AUTOINCREMENT counters that
// number them.

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vellumora::core::store {

std::string quotedName(const std::string& name);
// The columns of `schema`.`table`, in their order.
std::vector<std::string> columnsOf(SQLite::Database& db, const std::string& schema,
                                   const std::string& table);
// "a", "b", … of the columns of main.`table`, but for `except`.
std::string columnList(SQLite::Database& db, const std::string& table,
                       const std::string& except = {});

// Inserts into main.`table` the rows of `from`.`table` that `where` selects (an SQL condition on
// its columns, no outside value in it); `orIgnore` skips a row that breaks a constraint.
void copyRows(SQLite::Database& db, const std::string& from, const std::string& table,
              const std::string& where = "1", bool orIgnore = false);

// The counter of `schema`.`table` (0 without one), and main's raised to at least `atLeast`.
std::int64_t counterOf(SQLite::Database& db, const std::string& schema, const std::string& table);
void raiseCounter(SQLite::Database& db, const std::string& table, std::int64_t atLeast);
// Every counter of main raised to what `from` has numbered, for the tables both hold.
void raiseCountersTo(SQLite::Database& db, const std::string& from);

} // namespace vellumora::core::store
