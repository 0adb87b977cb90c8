// A connected library's catalogue searched for the local API, and the pull that brings its
// stored copy up to date for a search.

#include "core/peers/search/peer_catalogue_search.h"

#include "core/peers/peer_client.h"
#include "core/peers/peer_exchange.h"
#include "core/peers/search/catalogue_write_behind.h"
#include "core/peers/search/peer_catalogue_index.h"
#include "core/peers/search/peer_profile_read.h"
#include "core/store/sql/text_fold.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace vellumora::core::peers {

namespace {

using Json = nlohmann::ordered_json;

// Beyond this many books of an answer, the copy is read in order once rather than book by book.
constexpr std::size_t kMaxLookedUpBooks = 2000;

// Books [first, first + count) of `ids` (fewer at its end), read from the copy.
Json storedBooksOfPage(SQLite::Database& c, std::int64_t peerId,
                       const std::vector<std::int64_t>& ids, std::size_t first, std::size_t count)
{
    Json books = Json::array();
    if (first >= ids.size())
        return books;
    const std::size_t last = first + std::min(count, ids.size() - first);
    if (last - first <= kMaxLookedUpBooks) {
        SQLite::Statement s(c, "SELECT book_json FROM peer_catalog_books WHERE peer_id = ? AND "
                               "book_id = ?");
        for (std::size_t i = first; i < last; ++i) {
            s.bind(1, peerId);
            s.bind(2, ids[i]);
            if (s.executeStep())
                books.push_back(Json::parse(s.getColumn(0).getString(), nullptr, false));
            s.reset();
        }
        return books;
    }
    const std::unordered_set<std::int64_t> wanted(ids.begin() + std::ptrdiff_t(first),
                                                  ids.begin() + std::ptrdiff_t(last));
    SQLite::Statement s(c, "SELECT book_id, book_json FROM peer_catalog_books WHERE peer_id = ? "
                           "ORDER BY position");
    s.bind(1, peerId);
    while (s.executeStep())
        if (wanted.contains(s.getColumn(0).getInt64()))
            books.push_back(Json::parse(s.getColumn(1).getString(), nullptr, false));
    return books;
}

} // namespace

PeerExchange::SearchedCatalogue PeerExchange::pullCatalogueForSearch(const PeerRow& peer)
{
    const auto client = catalogueClient(peer);
    PeerCatalogStore copies(db());
    SearchedCatalogue searched;
    bool cachingAllowed = copies.cachingAllowed(peer.id).value_or(true);
    const auto cursor = copies.cursor(peer.id);
    if (!cachingAllowed || !cursor || !pullChanges(client, peer.id, *cursor, cachingAllowed)) {
        // Stored afterwards only while the copy still stands where it stood before the read.
        const auto readAt = copies.state(peer.id);
        std::optional<std::int64_t> fullCursor;
        auto read = std::make_shared<const std::vector<RawCatalogBook>>(
            client.catalogue(fullCursor, &cachingAllowed));
        auto keys = std::make_shared<const CatalogueKeys>(
            PeerCatalogueIndex::keysOf(*read, cachingAllowed));
        searched.read = read;
        searched.keys = keys;
        CatalogueWriteBehind::post(
            installation_.database, peer.id,
            [peerId = peer.id, read, keys, fullCursor, readAt,
             allowed = cachingAllowed](const devices::LocalInstallation& at) {
                PeerCatalogStore stored(*at.database);
                stored.setCachingAllowed(peerId, allowed);
                if (allowed)
                    stored.receiveReadCopy(peerId, *read, fullCursor, readAt, keys);
            });
    }
    searched.cachingAllowed = cachingAllowed;
    CatalogueWriteBehind::post(
        installation_.database, peer.id,
        [peer, allowed = cachingAllowed](const devices::LocalInstallation& at) {
            PeerStore(*at.database).touch(peer.id);
            if (allowed)
                PeerExchange(at).announceWishlistMatches(peer);
        });
    // The profile is read on its own: a library that stalls after its answer holds only that.
    PeerProfileRead::start(installation_.database, peer.id, peer.url);
    return searched;
}

Json searchPeerCatalogue(const devices::LocalInstallation& installation, const PeerRow& peer,
                         const std::string& foldedQuery, std::optional<std::int64_t> page,
                         std::optional<std::int64_t> limit)
{
    const auto searched = PeerExchange(installation).pullCatalogueForSearch(peer);
    const std::size_t first = page && limit ? static_cast<std::size_t>(*page * *limit) : 0;
    // Without a limit, every book found.
    const std::size_t pageSize =
        limit ? static_cast<std::size_t>(*limit) : std::numeric_limits<std::size_t>::max();
    Json out;
    if (searched.read) {
        // Answered from what was just read: its keys are those of the copy being stored.
        const auto found = searched.keys->find(foldedQuery);
        Json books = Json::array();
        for (std::size_t i = first; i < found.size() && books.size() < pageSize; ++i)
            books.push_back(Json::parse((*searched.read)[searched.keys->sources[found[i]]].json,
                                        nullptr, false));
        out = Json{{"books", std::move(books)}, {"total", static_cast<std::int64_t>(found.size())}};
    } else {
        auto& db = *installation.database;
        out = db.read([&](SQLite::Database& c) {
            const auto ids = PeerCatalogueIndex::matching(db, c, peer.id, foldedQuery);
            return Json{{"books", storedBooksOfPage(c, peer.id, ids, first, pageSize)},
                        {"total", static_cast<std::int64_t>(ids.size())}};
        });
    }
    if (page)
        out["page"] = *page;
    if (!searched.cachingAllowed)
        out["caching_allowed"] = false;
    return out;
}

} // namespace vellumora::core::peers
