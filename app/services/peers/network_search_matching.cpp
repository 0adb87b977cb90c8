/*
 * Builds lower-cased search keys from a peer's catalogue and finds the books whose title or author
 * contains a query. matchKeysOf reads the two texts out of each book's JSON, on several threads
 * for a long list, and joins the results in list order. matchingBooks then scans those keys and
 * parses a book's JSON only after its keys have matched. The two steps are tied by index alone, so
 * the keys must come from the same list that is searched.
 */
#include "services/peers/network_search_matching.h"

#include "services/peers/peer_book_list.h"
#include "utils/json/simd_json_value.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <thread>

namespace vellumora::network_search {

namespace {

// Gives a null string for a missing or non-string value, and also for a book that failed to parse,
// since a discarded JSON value is not an object.
QString searchedBookText(const nlohmann::ordered_json& book, const char* key)
{
    if (!book.is_object())
        return {};
    const auto it = book.find(key);
    return it != book.end() && it->is_string()
               ? QString::fromStdString(it->get_ref<const std::string&>())
               : QString();
}

// Appends `text` lower-cased as the application lower-cases texts: ASCII byte by byte, anything
// else through QString.
void appendLowered(std::string& keys, std::string_view text)
{
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Lower-casing outside ASCII can change a text's byte length, so such a text is converted
    // whole instead of in place.
    if (!ascii) {
        keys.append(simd_json::fromUtf8(text).toLower().toStdString());
        return;
    }
    const std::size_t at = keys.size();
    keys.append(text);
    for (std::size_t i = at; i < keys.size(); ++i)
        if (keys[i] >= 'A' && keys[i] <= 'Z')
            keys[i] = char(keys[i] - 'A' + 'a');
}

// The keys of books [from, to), their bounds counted from the start of their own text.
NetworkMatchKeys matchKeysOfSlice(const PeerBookList& books, std::size_t from, std::size_t to)
{
    namespace od = simdjson::ondemand;
    NetworkMatchKeys keys;
    keys.bounds.reserve(2 * (to - from) + 1);
    keys.bounds.push_back(0);
    PeerBookList::Reader reader(books);
    // Read on demand: only the two texts of each book, not its whole tree.
    for (std::size_t i = from; i < to; ++i) {
        // While a book is read, its title key lies in [start, titleEnd) and its author key from
        // titleEnd to the end of the text. A book with neither gets two empty ranges, which keeps
        // two bounds per book.
        const std::size_t start = keys.text.size();
        std::size_t titleEnd = start;
        try {
            od::document doc = simd_json::iterate(reader.text(i));
            od::object object;
            if (doc.get_object().get(object) == simdjson::SUCCESS) {
                for (auto field : object) {
                    std::string_view key;
                    std::string_view text;
                    if (field.unescaped_key().get(key) != simdjson::SUCCESS)
                        break;
                    const bool wanted = key == "title" || key == "author";
                    // A value that is not a string is skipped and leaves any key already read for
                    // this book in place.
                    if (!wanted || field.value().get_string().get(text) != simdjson::SUCCESS)
                        continue;
                    // The title's key goes first: an author read before it moves behind it.
                    if (key == "title") {
                        // With author "Orwell" read first, the text holds "orwell" and titleEnd
                        // equals start. Title "1984" then cuts the text back to start, goes in,
                        // moves titleEnd to start + 4, and "orwell" is put back behind it.
                        const std::string author = keys.text.substr(titleEnd);
                        keys.text.resize(start);
                        appendLowered(keys.text, text);
                        titleEnd = keys.text.size();
                        keys.text.append(author);
                    } else {
                        // Cutting back to titleEnd drops an earlier author, so a repeated field
                        // replaces its key instead of extending it.
                        keys.text.resize(titleEnd);
                        appendLowered(keys.text, text);
                    }
                }
            }
        } catch (const std::exception&) {
            // An element that does not read as JSON matches nothing.
            keys.text.resize(start);
            titleEnd = start;
        }
        keys.bounds.push_back(static_cast<std::uint32_t>(titleEnd));
        keys.bounds.push_back(static_cast<std::uint32_t>(keys.text.size()));
    }
    return keys;
}

} // namespace

NetworkMatchKeys matchKeysOf(const PeerBookList& books)
{
    // A large catalogue is read in slices side by side (a packed one inflates every group once),
    // each slice starting a group.
    const std::size_t count = books.size();
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into one
    // worker.
    const std::size_t workers =
        count < 4000 ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    const std::size_t groups =
        (count + PeerBookList::kPackedGroupBooks - 1) / PeerBookList::kPackedGroupBooks;
    // 5000 books make 79 groups; with 4 workers that is 20 groups, or 1280 books, a slice, and the
    // last slice runs from 3840 to 5000.
    const std::size_t slice = std::max<std::size_t>(1, (groups + workers - 1) / workers) *
                              PeerBookList::kPackedGroupBooks;
    std::vector<NetworkMatchKeys> parts(workers);
    std::vector<std::thread> threads;
    for (std::size_t w = 1; w < workers; ++w)
        threads.emplace_back([&, w] {
            // Each thread writes its own element of `parts`, which is sized beforehand, so no lock
            // is needed.
            parts[w] = matchKeysOfSlice(books, std::min(count, w * slice),
                                        std::min(count, (w + 1) * slice));
        });
    parts[0] = matchKeysOfSlice(books, 0, std::min(count, slice));
    for (auto& thread : threads)
        thread.join();
    if (workers == 1) {
        parts[0].text.shrink_to_fit();
        return std::move(parts[0]);
    }
    NetworkMatchKeys keys;
    std::size_t length = 0;
    for (const auto& part : parts)
        length += part.text.size();
    keys.text.reserve(length);
    keys.bounds.reserve(2 * count + 1);
    keys.bounds.push_back(0);
    for (const auto& part : parts) {
        const auto base = static_cast<std::uint32_t>(keys.text.size());
        keys.text.append(part.text);
        // Bounds move from slice-relative to whole-text offsets: after 900 bytes of earlier text,
        // {0, 4, 10} adds 904 and 910. The leading 0 is skipped because the previous part's last
        // bound already marks that place.
        for (std::size_t b = 1; b < part.bounds.size(); ++b)
            keys.bounds.push_back(base + part.bounds[b]);
    }
    return keys;
}

std::vector<NetworkSearchHit> matchingBooks(const PeerBookList& books, const NetworkMatchKeys& keys,
                                            const QString& query, const QString& peerName,
                                            std::int64_t peerId)
{
    const std::string needle = query.toLower().toStdString();
    std::vector<NetworkSearchHit> hits;
    const std::size_t count = std::min(books.size(), keys.size());
    // A packed catalogue inflates only the groups of the books found.
    PeerBookList::Reader reader(books);
    for (std::size_t i = 0; i < count; ++i) {
        // Title and author are searched apart, so a match cannot run from the end of one into the
        // start of the other.
        if (keys.title(i).find(needle) == std::string_view::npos &&
            keys.author(i).find(needle) == std::string_view::npos)
            continue;
        const std::string_view text = reader.text(i);
        // Parsing without exceptions gives a discarded value on bad text, and the hit then carries
        // empty texts.
        auto book = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
        hits.push_back({searchedBookText(book, "title"), searchedBookText(book, "author"),
                        searchedBookText(book, "isbn"), peerName, peerId});
    }
    return hits;
}

} // namespace vellumora::network_search
