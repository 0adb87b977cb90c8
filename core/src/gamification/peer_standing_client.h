#pragma once

#include "core/devices/device_keys.h"
#include "core/gamification/peer_standings.h"

#include <chrono>
#include <map>
#include <set>
#include <vector>

namespace vellumora::core::gamification {

// What the connected libraries said of their standings.
struct StandingAnswers
{
    std::map<std::int32_t, TrackScores> standings;
    // Libraries that answered that they do not share their statistics.
    std::set<std::int32_t> withdrawn;
};

// Asks connected libraries for their standings: a GET of /api/user/status on each one's peer
// listener, signed with this library's keys, side by side, all bounded by one deadline. Only
// libraries with an address and a stored key are asked, and only answers signed by that key
// count. A library that does not answer in time, answers an error or something that is not a
// standing is left out of the answer (its cached standing stays).
class PeerStandingClient
{
public:
    static constexpr std::chrono::seconds kDeadline{8};
    // A standing is a few hundred bytes; anything far larger is not one.
    static constexpr std::size_t kMaxBody = 64 * 1024;

    explicit PeerStandingClient(const devices::DeviceKeys& keys) : keys_(keys) {}

    StandingAnswers fetch(const std::vector<ConnectedPeer>& peers) const;

private:
    const devices::DeviceKeys& keys_;
};

} // namespace vellumora::core::gamification
