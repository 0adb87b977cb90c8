/*
 * Searches a peer's catalogue in two stages. First the title and author of the books are pulled
 * out and lower-cased once; then a query is compared with those keys, and the full JSON is decoded
 * for matching books alone. Position ties the stages together: key i belongs to book i, so the
 * keys must come from the same list that is searched.
 */
#include "services/network_search_matching.h"

#include "services/peer_book_list.h"
#include "utils/simd_json_value.h"

#include <nlohmann/json.hpp>

namespace vellumora::network_search {

namespace {

// Anything but a text gives an empty string: an isbn sent as the number 9782070368228 comes back
// empty, as does a book that decoded to null.
QString searchedBookText(const nlohmann::ordered_json& book, const char* key)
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
    namespace od = simdjson::ondemand;
    NetworkMatchKeys keys;
    keys.titles.reserve(books.size());
    keys.authors.reserve(books.size());
    // Read on demand: only the two texts of each book, not its whole tree.
    for (const PeerCatalogBook& book : books) {
        QString title;
        QString author;
        try {
            od::document doc = simd_json::iterate(book.json);
            od::object object;
            if (doc.get_object().get(object) == simdjson::SUCCESS) {
                for (auto field : object) {
                    std::string_view key;
                    std::string_view text;
                    if (field.unescaped_key().get(key) != simdjson::SUCCESS)
                        break;
                    // When a key is repeated, the last text wins. A value that is not a text is
                    // passed over and leaves what was read before.
                    const bool wanted = key == "title" || key == "author";
                    if (!wanted || field.value().get_string().get(text) != simdjson::SUCCESS)
                        continue;
                    (key == "title" ? title : author) = simd_json::fromUtf8(text).toLower();
                }
            }
        } catch (const std::exception&) {
            // An element that does not read as JSON matches nothing.
        }
        // Runs after a failed read too, because skipping a book would shift the keys of those
        // behind it.
        keys.titles.push_back(std::move(title));
        keys.authors.push_back(std::move(author));
    }
    return keys;
}

std::vector<NetworkSearchHit> matchingBooks(const PeerBookList& books, const NetworkMatchKeys& keys,
                                            const QString& query, const QString& peerName,
                                            std::int64_t peerId)
{
    const QString needle = query.toLower();
    std::vector<NetworkSearchHit> hits;
    // The shortest of the three bounds the loop, so keys of another length cannot be read past
    // their end. Keys of another list with the same length would go unnoticed.
    const std::size_t count = std::min({books.size(), keys.titles.size(), keys.authors.size()});
    for (std::size_t i = 0; i < count; ++i) {
        if (!keys.titles[i].contains(needle) && !keys.authors[i].contains(needle))
            continue;
        const auto book = books.bookJson(i);
        hits.push_back({searchedBookText(book, "title"), searchedBookText(book, "author"),
                        searchedBookText(book, "isbn"), peerName, peerId});
    }
    return hits;
}

} // namespace vellumora::network_search
