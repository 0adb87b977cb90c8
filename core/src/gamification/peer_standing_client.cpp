/*
 * Asks the connected libraries for their standings side by side and files the replies by peer id.
 * Each peer that can be asked becomes one job, and all jobs share a single deadline. A peer
 * without a usable reply appears in neither collection of the answer, so the caller can tell
 * silence from a refusal to share.
 */
#include "core/gamification/peer_standing_client.h"

#include "core/catalogues/bounded_tasks.h"
#include "core/peers/peer_client.h"
#include "core/peers/peer_listener_routes.h"

#include <memory>

namespace vellumora::core::gamification {

namespace {

using Clock = std::chrono::steady_clock;

// A standing, nothing (no usable answer), or a refusal to share (a signed 403).
struct StandingReply
{
    std::optional<TrackScores> scores;
    bool withdrawn = false;
};

StandingReply fetchStanding(const devices::DeviceKeys& keys, const ConnectedPeer& peer,
                            Clock::time_point deadline)
{
    // Measured when the job starts, not when it was queued: a job that waited 3 of the 8 seconds
    // gives its request at most the remaining 5.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        return {};
    const peers::PeerClient client(*peer.url, left);
    const auto answer =
        client.signedGet(keys, *peer.ed25519Hex, peers::PeerListenerRoutes::kStandingPath,
                         PeerStandingClient::kMaxBody);
    if (answer.status == 403)
        return {std::nullopt, true};
    if (answer.status != 200)
        return {};
    return {scoresFromStatusJson(answer.body), false};
}

} // namespace

StandingAnswers PeerStandingClient::fetch(const std::vector<ConnectedPeer>& peers) const
{
    const auto deadline = Clock::now() + kDeadline;
    // The jobs hold their own copy of the keys: a job still waiting after the deadline outlives
    // this call.
    const auto signer = std::make_shared<const devices::DeviceKeys>(keys_);
    std::vector<std::int32_t> ids;
    std::vector<std::function<std::optional<StandingReply>()>> jobs;
    for (const auto& peer : peers) {
        if (!peer.url || !peer.ed25519Hex)
            continue;
        // ids grows in step with jobs, and skipped peers enter neither, so results[i] belongs to
        // ids[i] below. Adding to one without the other would credit scores to the wrong library.
        ids.push_back(peer.id);
        jobs.push_back([signer, peer, deadline]() -> std::optional<StandingReply> {
            return fetchStanding(*signer, peer, deadline);
        });
    }
    const auto results = catalogues::BoundedTasks::run(std::move(jobs), deadline);
    StandingAnswers out;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!results[i])
            continue;
        if (results[i]->withdrawn)
            out.withdrawn.insert(ids[i]);
        else if (results[i]->scores)
            out.standings[ids[i]] = *results[i]->scores;
    }
    return out;
}

} // namespace vellumora::core::gamification
