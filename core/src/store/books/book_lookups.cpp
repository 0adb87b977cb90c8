#include "core/store/books/book_lookups.h"

#include <SQLiteCpp/Statement.h>

#include <tuple>
#include <unordered_set>

namespace vellumora::core::store {

std::string BookLookups::isbnKey(const std::string& isbn)
{
    std::string key;
    for (const char c : isbn)
        if ((c >= '0' && c <= '9') || c == 'X')
            key.push_back(c);
    return key;
}

std::optional<std::int32_t> BookLookups::firstWithIsbn(SQLite::Database& connection,
                                                       const std::string& key)
{
    // The candidates: the books whose ISBN without hyphens and blanks is the key, and the few
    // whose ISBN holds other characters too. Each is compared exactly; the first in list order
    // wins.
    SQLite::Statement candidates(connection, "SELECT id, isbn, shelf_position FROM books "
                                             "WHERE replace(replace(isbn, '-', ''), ' ', '') = ?1 "
                                             "UNION ALL SELECT id, isbn, shelf_position FROM books "
                                             "WHERE isbn GLOB '*[^0-9X -]*'");
    candidates.bind(1, key);
    std::optional<std::tuple<std::int64_t, std::int32_t>> best;
    while (candidates.executeStep()) {
        if (isbnKey(candidates.getColumn(1).getString()) != key)
            continue;
        const std::tuple<std::int64_t, std::int32_t> order{candidates.getColumn(2).getInt64(),
                                                           candidates.getColumn(0).getInt()};
        if (!best || order < *best)
            best = order;
    }
    if (!best)
        return std::nullopt;
    return std::get<1>(*best);
}

std::vector<std::string> BookLookups::cataloguedKeys(SQLite::Database& connection,
                                                     const std::vector<std::string>& keys)
{
    // The few ISBNs holding other characters than digits, X, hyphens and blanks come from their
    // partial index once; every other key is one probe of the key index.
    std::unordered_set<std::string> unusual;
    SQLite::Statement odd(connection, "SELECT isbn FROM books WHERE isbn GLOB '*[^0-9X -]*'");
    while (odd.executeStep())
        unusual.insert(isbnKey(odd.getColumn(0).getString()));
    SQLite::Statement probe(connection,
                            "SELECT 1 FROM books "
                            "WHERE replace(replace(isbn, '-', ''), ' ', '') = ?1 LIMIT 1");
    std::vector<std::string> held;
    std::unordered_set<std::string> seen;
    for (const std::string& key : keys) {
        if (key.empty() || !seen.insert(key).second)
            continue;
        bool found = unusual.contains(key);
        if (!found) {
            probe.bind(1, key);
            found = probe.executeStep();
            probe.reset();
        }
        if (found)
            held.push_back(key);
    }
    return held;
}

std::vector<std::string> BookLookups::distinctAuthors(SQLite::Database& connection)
{
    SQLite::Statement authors(connection, "SELECT DISTINCT author FROM books "
                                          "WHERE author IS NOT NULL AND author <> ''");
    std::vector<std::string> texts;
    while (authors.executeStep())
        texts.push_back(authors.getColumn(0).getString());
    return texts;
}

} // namespace vellumora::core::store
