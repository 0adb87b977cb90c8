/*
 * Finds the books of one library whose title or author holds the searched text, ignoring case. The
 * lower-cased texts are built once for a list by matchKeysOf, and matchingBooks compares against
 * them, so it reads a book's JSON only for a match. Keys and books are paired by index, so both
 * must come from the same list.
 */
#include "ui/network/search/network_search_matching.h"

#include "services/peer_book_list.h"

#include <nlohmann/json.hpp>

namespace vellumora::network_search {

namespace {

QString bookText(const nlohmann::ordered_json& book, const char* key)
{
    if (!book.is_object())
        return {};
    const auto it = book.find(key);
    return it != book.end() && it->is_string()
               ? QString::fromStdString(it->get_ref<const std::string&>())
               : QString();
}

} // namespace

NetworkMatchKeys matchKeysOf(const PeerBookList& books)
{
    NetworkMatchKeys keys;
    keys.titles.reserve(books.size());
    keys.authors.reserve(books.size());
    for (std::size_t i = 0; i < books.size(); ++i) {
        const auto book = books.bookJson(i);
        keys.titles.push_back(bookText(book, "title").toLower());
        keys.authors.push_back(bookText(book, "author").toLower());
    }
    return keys;
}

std::vector<NetworkSearchHit> matchingBooks(const PeerBookList& books, const NetworkMatchKeys& keys,
                                            const QString& query, const QString& peerName,
                                            std::int64_t peerId)
{
    // An empty query would match each book, since any text contains the empty string.
    const QString needle = query.toLower();
    std::vector<NetworkSearchHit> hits;
    // The shortest of the three bounds the loop, so keys made from a shorter list are not read
    // past their end.
    const std::size_t count = std::min({books.size(), keys.titles.size(), keys.authors.size()});
    for (std::size_t i = 0; i < count; ++i) {
        if (!keys.titles[i].contains(needle) && !keys.authors[i].contains(needle))
            continue;
        const auto book = books.bookJson(i);
        hits.push_back({bookText(book, "title"), bookText(book, "author"), bookText(book, "isbn"),
                        peerName, peerId});
    }
    return hits;
}

} // namespace vellumora::network_search
