#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <string>

namespace vellumora::core::backup {

// How many items of each kind a library file holds. A kind whose table this schema does not have
// (yet) counts 0, so archives of older and newer schemas read alike.
struct LibraryCounts
{
    std::int64_t books = 0;
    std::int64_t copies = 0;
    std::int64_t loans = 0;
    std::int64_t contacts = 0;
    std::int64_t authors = 0;
    std::int64_t tags = 0;
    std::int64_t collections = 0;
    std::int64_t peers = 0;
    std::int64_t sales = 0;
};

bool tableExists(SQLite::Database& db, const std::string& table,
                 const std::string& schema = "main");

// Counts in `schema` of the connection ("main", or an attached database).
LibraryCounts countLibrary(SQLite::Database& db, const std::string& schema = "main");

} // namespace vellumora::core::backup
