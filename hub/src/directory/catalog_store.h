#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <optional>
#include <string>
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
    std::vector<CatalogEntry> entries(std::int64_t nodeRef);

private:
    SQLite::Database& db_;
};

} // namespace vellumora::hub
