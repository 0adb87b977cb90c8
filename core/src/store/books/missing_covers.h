#pragma once

#include "core/store/database.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vellumora::core::store {

// The books that have an ISBN but no cover, as work for the cover enrichment. Each look-up is
// remembered, so that a book no catalogue knows is asked about again only after a while, and the
// next run gets to the other books.
class MissingCovers
{
public:
    struct Book
    {
        std::int32_t id = 0;
        std::string isbn;
    };

    explicit MissingCovers(Database& db) : db_(db) {}

    // The search behind next(): ?1 the oldest look-up time asked again, ?2 the limit. Its
    // conditions on the book match the partial index "books_missing_cover" word for word, so a
    // large catalogue is not read row by row at every start.
    static constexpr const char* kNextQuery =
        "SELECT b.id, b.isbn FROM books b LEFT JOIN cover_lookups c ON c.book_id = b.id "
        "WHERE (b.cover_url IS NULL OR trim(b.cover_url) = '') "
        "AND trim(ifnull(b.isbn, '')) <> '' "
        "AND (c.attempted_at IS NULL OR c.attempted_at < ?1) "
        "ORDER BY c.attempted_at IS NOT NULL, c.attempted_at, b.id LIMIT ?2";

    // Up to `limit` books without a cover whose last look-up is older than `retryAfter` (never
    // asked first, then the longest ago).
    std::vector<Book> next(std::size_t limit, std::chrono::system_clock::duration retryAfter) const;

    // Remembers that the catalogues were asked for this book now.
    void noteLookup(std::int32_t bookId);

    // Sets the cover unless the book got one meanwhile (or is gone); true when it was set.
    bool fill(std::int32_t bookId, const std::string& coverUrl);

private:
    Database& db_;
};

} // namespace vellumora::core::store
