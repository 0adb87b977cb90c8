#pragma once

#include "protocol/record.h"

namespace vellumora::protocol {

// A follow between two libraries of the hub directory; `status` is "pending" until approved, then
// "active". `encryptedContact` is sealed for the follower.
VL_RECORD(CoreHubFollow,
          (std::int64_t, id),
          (std::string, followerNodeId),
          (std::string, followedNodeId),
          (std::string, status),
          (std::string, createdAt),
          (std::optional<std::string>, resolvedAt),
          (std::optional<std::string>, followerDisplayName),
          (std::optional<std::string>, encryptedContact),
          (std::optional<std::string>, followerX25519PublicKey))

} // namespace vellumora::protocol
