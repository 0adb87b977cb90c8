#pragma once

#include "core/gamification/peer_standings.h"

#include <chrono>
#include <map>
#include <vector>

namespace vellumora::core::gamification {

// Asks connected libraries for their standings: GET <url>/api/user/status on each, side by side,
// all bounded by one deadline. A library that does not answer in time, answers an error or
// something that is not a status is left out of the answer (its cached standing stays).
class PeerStandingClient
{
public:
    static constexpr std::chrono::seconds kDeadline{8};
    // A status form is a few hundred bytes; anything far larger is not one.
    static constexpr std::size_t kMaxBody = 64 * 1024;

    std::map<std::int32_t, TrackScores> fetch(const std::vector<ConnectedPeer>& peers) const;
};

} // namespace vellumora::core::gamification
