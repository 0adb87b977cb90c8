#pragma once

#include <nlohmann/json_fwd.hpp>

namespace vellumora::PeerStatus {

// Whether a record of the peer list is a library this one is connected to: its status is
// "active" and its connection is not still "pending" (the core writes "pending" or "connected").
bool isConnected(const nlohmann::ordered_json& peer);

} // namespace vellumora::PeerStatus
