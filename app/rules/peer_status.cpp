/*
 * Reads two fields of a peer's JSON record to tell whether it is connected.
 */
#include "rules/peer_status.h"

#include <nlohmann/json.hpp>

namespace vellumora::PeerStatus {

bool isConnected(const nlohmann::ordered_json& peer)
{
    if (!peer.is_object())
        return false;
    const auto status = peer.find("status");
    if (status == peer.end() || *status != "active")
        return false;
    // Without this field, an active peer counts as connected.
    const auto connection = peer.find("connection_status");
    return connection == peer.end() || *connection != "pending";
}

} // namespace vellumora::PeerStatus
