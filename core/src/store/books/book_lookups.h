#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::store {

// The look-ups of the add form, answered from indexes instead of a pass over every book.
class BookLookups
{
public:
    // The text reduced to its digits and capital X: the form in which ISBNs are compared.
    static std::string isbnKey(const std::string& isbn);
    // The first book in list order whose ISBN has the key `key` (already reduced); none when no
    // book has it.
    static std::optional<std::int32_t> firstWithIsbn(SQLite::Database& connection,
                                                     const std::string& key);
    // Which of the keys (already reduced) some book of the catalogue has, each once, in the order
    // given. One index probe per key: an owned count over thousands of ISBNs reads no book row.
    static std::vector<std::string> cataloguedKeys(SQLite::Database& connection,
                                                   const std::vector<std::string>& keys);
    // Every distinct, non-empty author text as stored (several names in one text stay together).
    static std::vector<std::string> distinctAuthors(SQLite::Database& connection);
};

} // namespace vellumora::core::store
