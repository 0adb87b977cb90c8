#pragma once

#include <QString>

#include <cstdint>
#include <memory>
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
// compares, built once per catalogue list.
struct NetworkMatchKeys
{
    std::vector<QString> titles;
    std::vector<QString> authors;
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
