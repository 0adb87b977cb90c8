#pragma once

#include "core/peers/peer_catalog_store.h"
#include "core/store/database.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora::core::peers {

// The searched texts of a catalogue's books, in the copy's order, each folded by
// store::foldCase, end to end in one text: book i's title runs from bounds[3i] to
// bounds[3i + 1], its author to bounds[3i + 2], its ISBN to bounds[3i + 3]. A field that is
// no text (or a book that is no JSON object) counts as empty; a field given twice, with its
// last value.
struct CatalogueKeys
{
    std::vector<std::int64_t> bookIds;
    // For keys of books just read: where each book's text lies in what was read.
    std::vector<std::uint32_t> sources;
    std::string text;
    std::vector<std::uint32_t> bounds{0};

    std::size_t size() const { return bookIds.size(); }
    std::size_t bytes() const;
    std::string_view field(std::size_t book, std::size_t which) const
    {
        const auto from = bounds[3 * book + which];
        return std::string_view(text).substr(from, bounds[3 * book + which + 1] - from);
    }
    // The places (in this order) of the books whose title, author or ISBN holds
    // `foldedQuery`; every place for an empty query.
    std::vector<std::size_t> find(std::string_view foldedQuery) const;
};

// The folded title, author and ISBN of each book of a peer's stored catalogue copy, kept in memory
// between searches: a search of a 100k-book copy then reads some 6 MB of keys instead of every
// stored book's text. An index is built on the first search of a copy (or handed over with a copy
// just read) and stands for the copy as long as the copy does not change: PeerCatalogStore
// reports each change, and the copy's state row, which every change rewrites, must read as it did.
// The least recently used indexes go beyond a budget of memory.
class PeerCatalogueIndex
{
public:
    using Keys = CatalogueKeys;

    // The keys of a catalogue just read. `asStored`: as the stored copy holds it, one book per
    // id, at the place of its first appearance, with the text of its last (PeerCatalogStore
    // keeps a repeated id so); else every book as read. Read on a few threads for a large
    // catalogue.
    static Keys keysOf(const std::vector<RawCatalogBook>& books, bool asStored);

    // The ids of the books of `peerId`'s copy, in the copy's order, whose title, author or ISBN
    // holds `foldedQuery`. `c` is the caller's read transaction: the answer is that snapshot's.
    static std::vector<std::int64_t> matching(const store::Database& db, SQLite::Database& c,
                                              std::int64_t peerId, std::string_view foldedQuery);

    // The stored copy of `peerId` changed (called once the change is committed).
    static void changed(const store::Database& db, std::int64_t peerId);
    // `keys` are those of the copy that stands at `state` (read in the transaction that wrote it).
    static void adopt(const store::Database& db, std::int64_t peerId,
                      const CatalogueCopyState& state, std::shared_ptr<const Keys> keys);

    // Memory the indexes may hold together; beyond it the least recently used go.
    static constexpr std::size_t kBudgetBytes = 160u * 1024u * 1024u;
    // What the indexes hold now, for tests and benchmarks.
    static std::size_t heldBytes();
};

} // namespace vellumora::core::peers
