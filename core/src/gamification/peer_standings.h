#pragma once

#include "core/gamification/gamification_json.h"

#include <SQLiteCpp/Database.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::gamification {

// A library this one is connected to, as the peers table holds it.
struct ConnectedPeer
{
    std::int32_t id = 0;
    std::string name;
    // Where its API answers; absent for a library reached through the relay only.
    std::optional<std::string> url;
    // Its stored identity key (hex) while it is active: only then can it be asked for its
    // standing, by a request signed for that key.
    std::optional<std::string> ed25519Hex;
};

// The standings of connected libraries, cached in gamification_peer_scores. Every function works
// inside the caller's transaction.
namespace peer_standings {

// The connected libraries: every row of the peers table except those whose "connection_status"
// or "status" is "pending" (where the table has such a column). No peers table: none.
std::vector<ConnectedPeer> connectedPeers(SQLite::Database& db);

// The cached scores by peer id.
std::map<std::int32_t, TrackScores> cached(SQLite::Database& db);

// Stores a peer's scores fetched at `time`; true when they differ from the cached ones.
bool store(SQLite::Database& db, std::int32_t peerId, const TrackScores& scores,
           const std::string& time);

// Drops the cached scores of libraries that are no longer connected.
void keepOnly(SQLite::Database& db, const std::vector<ConnectedPeer>& peers);

} // namespace peer_standings

} // namespace vellumora::core::gamification
