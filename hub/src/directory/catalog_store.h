#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vellumora::hub {

// One book of a library's published catalogue.
struct CatalogEntry
{
    std::string isbn;
    std::string title;
    std::optional<std::string> author;
    std::optional<std::string> coverUrl;
    std::optional<std::string> addedAt;
};

// Published catalogues: each publication replaces the library's whole list, in the order sent.
class CatalogStore
{
public:
    explicit CatalogStore(SQLite::Database& db) : db_(db) {}

    // Runs inside the caller's transaction.
    void replace(std::int64_t nodeRef, const std::vector<CatalogEntry>& entries);
    // At most `limit` entries from the one at `from` (0 the first), in order.
    std::vector<CatalogEntry> entries(std::int64_t nodeRef, std::int64_t from, std::int64_t limit);
    // Changes with every publication of the library since the hub started: a catalogue read a
    // part at a time is all of one publication while it stays the same.
    std::uint64_t publication(std::int64_t nodeRef) const;

private:
    SQLite::Database& db_;
    // Guarded by the database's lock, as the rows are.
    std::unordered_map<std::int64_t, std::uint64_t> publications_;
    std::uint64_t published_ = 0;
};

} // namespace vellumora::hub
