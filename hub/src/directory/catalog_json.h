#pragma once

#include "hub/directory/catalog_store.h"

#include <string>
#include <vector>

namespace vellumora::hub {

// A publication {"entries": [{"isbn", "title", "author", "cover_url", "added_at"}, ...]}, read
// with the bulk parser. Any invalid entry answers 400 naming it, and nothing is stored.
std::vector<CatalogEntry> readCatalogPublication(const std::string& body);

// {"node_id": ..., "entries": [...]}, written without building a document tree.
std::string catalogDocument(const std::string& nodeId, const std::vector<CatalogEntry>& entries);

} // namespace vellumora::hub
