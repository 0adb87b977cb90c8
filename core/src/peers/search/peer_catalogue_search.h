#pragma once

#include "core/devices/local_installation.h"
#include "core/peers/peer_store.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace vellumora::core::peers {

// A search of a connected library's catalogue for the local API (POST /api/peers/proxy_search):
// the stored copy is brought up to date first, then the books whose title, author or ISBN holds
// the query (folded by store::foldCase; an empty query holds everywhere) are answered in the
// copy's order as {"books", "total", "page"?}, the page `page` of `limit` books when both are
// given. A peer that does not let its catalogue be kept is searched in what was just read, and
// the answer says "caching_allowed": false.
nlohmann::ordered_json searchPeerCatalogue(const devices::LocalInstallation& installation,
                                           const PeerRow& peer, const std::string& foldedQuery,
                                           std::optional<std::int64_t> page,
                                           std::optional<std::int64_t> limit);

} // namespace vellumora::core::peers
