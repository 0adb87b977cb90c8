#pragma once

#include "services/api/api_response.h"
#include "services/peers/peer_book_list.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vellumora {

// A peer catalogue answer read off the event loop: the book list when the body held one (a map
// with a "books" list, or a bare list), and the body's other keys.
struct ParsedPeerCatalog
{
    // The body without its books: the map's other keys, or the whole body when it held no list.
    nlohmann::ordered_json rest;
    bool bodyIsMap = false;
    std::shared_ptr<const PeerBookList> bookList;
};

// The cache entry of one catalogue URL: the entity tag of the full answer that filled it (never
// changed afterwards), the body (its other keys, plus the book list when there is one, held once),
// and the cursor to ask changes from.
struct PeerCatalogCacheEntry
{
    QByteArray entityTag;
    ParsedPeerCatalog body;
    std::optional<std::int64_t> latestCursor;

    // A new entry; values not given keep the old ones, the entity tag is always kept.
    PeerCatalogCacheEntry copyWith(std::optional<std::int64_t> cursor,
                                   std::optional<ParsedPeerCatalog> newBody = std::nullopt) const;
    std::shared_ptr<const PeerBookList> bookList() const { return body.bookList; }
    // The memory the entry holds, about.
    std::size_t bytes() const;
};

// The per-client cache of peer catalogues, keyed by URL without its "since" parameter. Unlike a
// cache that never forgets, it holds at most a byte budget and drops the catalogues used least
// recently first. The catalogues a full answer brings are packed before they are stored (see
// PeerBookList), so the budget holds several large ones. Used on the event loop only; the book
// lists it lets go of are freed on the thread pool, so that dropping a large catalogue never holds
// up the event loop.
class PeerCatalogCache
{
public:
    static constexpr std::size_t kDefaultBudgetBytes = 64u * 1024u * 1024u;

    explicit PeerCatalogCache(std::size_t budgetBytes = kDefaultBudgetBytes) : budget_(budgetBytes)
    {
    }
    PeerCatalogCache(const PeerCatalogCache&) = delete;
    PeerCatalogCache& operator=(const PeerCatalogCache&) = delete;
    ~PeerCatalogCache();

    // The entry of `key` (marked as used now), or none.
    std::optional<PeerCatalogCacheEntry> find(const QString& key);
    void put(const QString& key, PeerCatalogCacheEntry entry);
    void remove(const QString& key);
    bool contains(const QString& key) const { return entries_.count(key.toStdString()) > 0; }
    std::size_t size() const { return entries_.size(); }
    std::size_t bytes() const { return bytes_; }
    void setBudget(std::size_t budgetBytes);

    // --- The pieces of the fetch, usable on their own ---
    // The list after `operations` ({"op": "upsert", "book"} or {"op": "delete", "book_id"}):
    // an upserted id keeps its place or goes last, malformed operations are skipped, books
    // without a numeric id are dropped.
    static PeerBookList applyBookDeltas(const PeerBookList& books,
                                        const nlohmann::ordered_json& operations)
    {
        return books.withChanges(operations);
    }
    // The URL with the query parameter `name` set to `value` (replacing one that was there).
    static QString appendQueryParam(const QString& url, const QString& name, const QString& value);
    // The URL without its "since" parameter (and without a query when none is left).
    static QString stripSinceParam(const QString& url);
    // Reads an answer body: a map with a "books" list, a bare list of books, or anything else.
    // The books keep their text as the peer sent it. Throws std::runtime_error for a text that is
    // not JSON.
    // The books' texts point into `text` itself when it has room after its end for the parser
    // to read ahead, into a copy otherwise. With `packed`, the book list is packed into it while
    // it is read (left as it was when the body held no list).
    static ParsedPeerCatalog parseBody(const QByteArray& text,
                                       std::shared_ptr<const PeerBookList>* packed = nullptr);
    // The same from a decoded body.
    static ParsedPeerCatalog extractBookList(const nlohmann::ordered_json& body);
    // The answer body of a cached catalogue: the map with "books" first and its other keys, the
    // bare list, or the body that held no list.
    static nlohmann::ordered_json bodyJson(const ParsedPeerCatalog& body);
    // The books of a catalogue answer: the list it shares, or the one its data holds (a map's
    // "books", or a bare list); none when it holds no list.
    static std::shared_ptr<const PeerBookList> booksOf(const ApiResponse& answer);
    // Drops `books` on the thread pool: the last owner of a large list frees it there.
    static void releaseOffLoop(std::shared_ptr<const PeerBookList> books);

private:
    void evict();

    std::size_t budget_;
    std::size_t bytes_ = 0;
    // Most recently used first.
    std::list<std::string> order_;
    struct Slot
    {
        PeerCatalogCacheEntry entry;
        std::list<std::string>::iterator position;
    };
    std::unordered_map<std::string, Slot> entries_;
};

} // namespace vellumora
