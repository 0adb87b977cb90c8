#pragma once

#include "core/store/database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vellumora::core::peers {

// The catalogue and profile change streams. Sent when the core's stored copy of a peer's catalogue
// or profile changed through data that came from the peer, never when the application itself
// applies a delta (that would make the peer's screen ask for the delta again).
class PeerEvents
{
public:
    // CoreCatalogChangedEvent with the peer's library UUID ("" when unknown).
    static void catalogChanged(store::Database& db, std::int64_t peerId, bool deltaApplied);
    static void profileChanged(std::int64_t peerId, const std::vector<std::string>& changed);
};

} // namespace vellumora::core::peers
