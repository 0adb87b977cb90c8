#pragma once

#include "core/store/database.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace vellumora::core::peers {

// The core's stored copies of connected libraries' public profiles (table peer_profiles), and the
// adoption of a peer's avatar from that copy.
class PeerProfileStore
{
public:
    explicit PeerProfileStore(store::Database& db) : db_(db) {}

    // Stores the profile the peer sent (a JSON object) and answers the names of the fields that
    // differ from the stored copy, in name order; when any did, the profile change stream is told.
    // Throws CoreError for an unknown peer or a profile that is not an object.
    std::vector<std::string> receiveProfile(std::int64_t peerId, const nlohmann::json& profile);

    // Takes the avatar of the stored profile ("avatar_config": an object or its JSON text) as the
    // peer's avatar. True when the peer's avatar changed.
    bool pullAvatar(std::int64_t peerId);

private:
    store::Database& db_;
};

} // namespace vellumora::core::peers
