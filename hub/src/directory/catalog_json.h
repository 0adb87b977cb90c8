#pragma once

#include "hub/directory/catalog_store.h"

#include <string>
#include <vector>

namespace vellumora::hub {

// A publication {"entries": [{"isbn", "title", "author", "cover_url", "added_at"}, ...]}, read
// with the bulk parser. Any invalid entry answers 400 naming it, and nothing is stored.
std::vector<CatalogEntry> readCatalogPublication(const std::string& body);

// {"node_id": ..., "entries": [...]}, written a part at a time without building a document tree:
// the head, each entry (`first` without the comma before it), then the tail.
std::string catalogDocumentHead(const std::string& nodeId);
void appendCatalogEntry(std::string& out, const CatalogEntry& entry, bool first);
inline constexpr const char* kCatalogDocumentTail = "]}";

} // namespace vellumora::hub
