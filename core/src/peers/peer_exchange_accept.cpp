// Telling libraries that their connection requests were accepted here: one, or all that waited
// at once, in parallel, so that libraries that never answer hold the user for seconds, not for
// a time-out each.

#include "core/peers/peer_client.h"
#include "core/peers/peer_exchange.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <thread>

namespace vellumora::core::peers {

bool PeerExchange::announceAcceptance(const PeerRow& peer, std::chrono::milliseconds timeout)
{
    try {
        requireReachable(peer);
        PeerClient(peer.url, timeout)
            .signedPost(installation_.requireKeys(), *peer.ed25519PublicKey, "/api/peers/accepted",
                        Json::object());
        return true;
    } catch (const std::exception& e) {
        std::clog << "Acceptance not delivered to peer " << peer.id << ": " << e.what()
                  << std::endl;
        return false;
    }
}

std::vector<PeerRow> PeerExchange::announceAcceptances(const std::vector<PeerRow>& peers)
{
    std::vector<char> reached(peers.size(), 0);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (auto i = next++; i < peers.size(); i = next++)
            reached[i] = announceAcceptance(peers[i], kAcceptanceTimeout) ? 1 : 0;
    };
    std::vector<std::thread> workers;
    const auto count = std::min(peers.size(), kParallelAcceptances);
    for (std::size_t t = 0; t < count; ++t)
        workers.emplace_back(work);
    for (auto& worker : workers)
        worker.join();
    std::vector<PeerRow> unreached;
    for (std::size_t i = 0; i < peers.size(); ++i)
        if (!reached[i])
            unreached.push_back(peers[i]);
    return unreached;
}

} // namespace vellumora::core::peers
