#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora {

class PeerBookList;

// A book found at a connected library: the texts its card shows and its request sends, as the
// library's catalogue gives them (empty when missing), and the library it is held by.
struct NetworkSearchHit
{
    QString title;
    QString author;
    QString isbn;
    QString peerName;
    std::int64_t peerId = 0;
};

// The lower-cased title and author of each book of a catalogue, in its order: what a search
// compares, built once per catalogue list. They lie end to end in one UTF-8 text (one string each
// would cost more than the text; a part of a valid UTF-8 text is found byte for byte exactly
// where its characters are): book i's title runs from bounds[2i] to bounds[2i + 1], its author
// from there to bounds[2i + 2].
struct NetworkMatchKeys
{
    std::string text;
    std::vector<std::uint32_t> bounds;

    std::size_t size() const { return bounds.empty() ? 0 : (bounds.size() - 1) / 2; }
    std::string_view title(std::size_t i) const { return slice(bounds[2 * i], bounds[2 * i + 1]); }
    std::string_view author(std::size_t i) const
    {
        return slice(bounds[2 * i + 1], bounds[2 * i + 2]);
    }

private:
    std::string_view slice(std::uint32_t from, std::uint32_t to) const
    {
        return std::string_view(text).substr(from, to - from);
    }
};

namespace network_search {

NetworkMatchKeys matchKeysOf(const PeerBookList& books);

// The books whose lower-cased title or author holds `query` lower-cased. The query is taken as
// typed: not trimmed, so its spaces take part in the match. An empty text matches everything.
std::vector<NetworkSearchHit> matchingBooks(const PeerBookList& books, const NetworkMatchKeys& keys,
                                            const QString& query, const QString& peerName,
                                            std::int64_t peerId);

} // namespace network_search

} // namespace vellumora
