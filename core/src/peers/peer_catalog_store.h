#pragma once

#include "core/store/database.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::peers {

using Json = nlohmann::ordered_json;

// One change of a peer's catalogue: a book (in the book JSON form, with the peer's "id") added or
// replaced, or a book id removed.
struct CatalogOperation
{
    enum class Kind { Upsert, Delete };
    Kind kind = Kind::Upsert;
    std::int64_t bookId = 0;
    Json book; // Upsert only
};

// A book of a peer's catalogue as the peer sent it: its id and its JSON object as compact text
// (already checked to be a JSON object).
struct RawCatalogBook
{
    std::int64_t id = 0;
    std::string json;
};

struct CatalogueKeys;

// What the state row of a stored copy says. Every change of the copy rewrites it (the time of the
// change to the millisecond), and a copy that was dropped has none: a copy that reads the same
// state is the same copy.
struct CatalogueCopyState
{
    std::optional<std::int64_t> cursor;
    std::optional<std::string> hash;
    std::optional<std::string> synced;
    bool present = false;

    bool operator==(const CatalogueCopyState&) const = default;
};

// The core's stored copies of connected libraries' catalogues (tables peer_catalog_books,
// peer_catalog_state, peer_catalog_deltas).
//
// A copy stands at a delta cursor of its peer. Changes arrive as batches that take the peer's
// catalogue from one cursor to a later one; they wait until the application asks for them to be
// applied, which works only while the batches continue the copy's cursor without a gap.
//
// The peer sync fills the copies through receiveFullCopy and receiveDelta; both tell the catalogue
// change stream. A search may store the copy it read after it answered (CatalogueWriteBehind):
// the reads below wait for that.
class PeerCatalogStore
{
public:
    explicit PeerCatalogStore(store::Database& db) : db_(db) {}

    // Replaces the copy with `books` (book maps with a numeric "id"; others are skipped), at
    // `cursor` when the peer gave one. Batches the copy already covers are dropped.
    void receiveFullCopy(std::int64_t peerId, const std::vector<Json>& books,
                         std::optional<std::int64_t> cursor,
                         std::optional<std::string> catalogHash = std::nullopt);
    // The same for a whole catalogue read as text, without a JSON tree per book.
    void receiveFullCopyText(std::int64_t peerId, const std::vector<RawCatalogBook>& books,
                             std::optional<std::int64_t> cursor,
                             std::optional<std::string> catalogHash = std::nullopt);
    // The same for a catalogue read while the copy stood at `readAt`, stored after the search
    // that read it answered: only while the copy still stands there (a copy stored meanwhile is
    // newer). `keys` (PeerCatalogueIndex::keysOf `books`) then stand for the stored copy.
    // Answers whether it was stored.
    bool receiveReadCopy(std::int64_t peerId, const std::vector<RawCatalogBook>& books,
                         std::optional<std::int64_t> cursor, const CatalogueCopyState& readAt,
                         std::shared_ptr<const CatalogueKeys> keys);
    // Keeps a batch of changes from `fromCursor` to `toCursor` (later than `fromCursor`).
    void receiveDelta(std::int64_t peerId, std::int64_t fromCursor, std::int64_t toCursor,
                      const std::vector<CatalogOperation>& operations);

    // Applies the waiting batches to the copy. Answers "applied:<operations applied>",
    // "reset_required" (no cursor to start from and nothing waiting), or
    // "reset_required:<latest cursor known>" (no cursor, or a gap in the chain). Throws CoreError
    // for an unknown peer.
    std::string tryApplyDelta(std::int64_t peerId);
    // Records that the copy stands at `cursor` (after a full sync the application stored itself).
    void setCursor(std::int64_t peerId, std::int64_t cursor);

    std::vector<Json> books(std::int64_t peerId) const;
    // Each stored book's compact JSON text, in the copy's order.
    void forEachBookText(std::int64_t peerId,
                         const std::function<void(std::string_view)>& visit) const;
    // The copy as one JSON list of the books' stored texts, as stored: both writers store
    // compact JSON objects (serialised here, or checked whole when read from the peer).
    std::string booksListText(std::int64_t peerId) const;
    std::optional<std::int64_t> cursor(std::int64_t peerId) const;
    CatalogueCopyState state(std::int64_t peerId) const;
    // The same inside a caller's transaction.
    static CatalogueCopyState stateIn(SQLite::Database& c, std::int64_t peerId);
    std::size_t bookCount(std::int64_t peerId) const;
    // When the copy was last brought up to date (UTC text), nothing before the first copy.
    std::optional<std::string> lastSynced(std::int64_t peerId) const;
    // Drops the copies of peers that are gone or no longer active, and those not refreshed for
    // `maxAgeDays`; answers how many copies were dropped.
    int dropStale(int maxAgeDays);

    // Whether the peer lets this library keep a copy of its catalogue, as it last said ("X-Catalog-
    // Caching"); none until it said. While it does not, nothing of its catalogue is stored: the
    // receive calls above keep nothing.
    std::optional<bool> cachingAllowed(std::int64_t peerId) const;
    // Records what the peer said; a peer that does not allow it loses the copy kept so far.
    void setCachingAllowed(std::int64_t peerId, bool allowed);

private:
    // Stores a full copy of texts (not when the peer forbids it, nor, with `readAt`, when the
    // copy no longer stands there); answers whether it did and the state it left.
    std::optional<CatalogueCopyState> storeTexts(std::int64_t peerId,
                                                 const std::vector<RawCatalogBook>& books,
                                                 std::optional<std::int64_t> cursor,
                                                 const std::optional<std::string>& catalogHash,
                                                 const CatalogueCopyState* readAt);

    store::Database& db_;
};

} // namespace vellumora::core::peers
