#pragma once

#include "models/network/peer_book_table.h"
#include "protocol/records/hub_records.h"

#include <optional>
#include <vector>

namespace vellumora {

// The hub directory's copy of a library's catalogue as that library's books: each entry with its
// title, author, ISBN (none when empty) and cover, owned and public, nothing else.
PeerBookChunk hubEntriesAsBooks(const std::vector<protocol::CoreCatalogEntry>& entries);

// `books` with the hub's entries merged in, or none when nothing changed. An entry is matched by
// its ISBN when it has one (never by title then), else by its lower-cased title, against the last
// book with that key; an entry without ISBN and title is skipped, one without a match is added. A
// matched book whose title or author the entry changes (a cover alone does not count) keeps every
// field and takes the entry's title, author (when it has one) and cover (else the book's displayed
// one); a book already replaced by an earlier entry is not matched again.
std::optional<PeerBookChunk>
mergeHubCatalog(const PeerBookChunk& books, const std::vector<protocol::CoreCatalogEntry>& entries);

} // namespace vellumora
