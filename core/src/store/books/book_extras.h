#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace vellumora::core::store {

// What the local API's book form holds beyond the bridge's book record: the book's language, and
// how many of its copies are free for lending. Read and written inside the caller's transaction,
// together with the book itself.
struct BookExtras
{
    std::optional<std::string> language;
    std::int64_t availableCopies = 0;

    // The extras of one book (none and 0 for an unknown id).
    static BookExtras of(SQLite::Database& connection, std::int32_t bookId);
    // The extras of every book that has any; a book missing from the map has none.
    static std::unordered_map<std::int32_t, BookExtras> all(SQLite::Database& connection);
    static void setLanguage(SQLite::Database& connection, std::int32_t bookId,
                            const std::optional<std::string>& language);
};

} // namespace vellumora::core::store
