#pragma once

#include "protocol/record.h"

namespace vellumora::protocol {

// This library's registration as the application asks the core to publish it in the hub
// directory: the complete record every time. `description` is never filled by the application.
VL_RECORD(CoreRegisterParams, (std::string, nodeId), (std::string, displayName),
          (std::int32_t, bookCount), (bool, isListed), (bool, requiresApproval),
          (std::string, acceptFrom), (std::optional<std::string>, description),
          (std::optional<std::string>, locationCountry),
          (std::optional<std::int64_t>, locationCityId), (bool, allowBorrowing),
          (std::optional<std::string>, x25519PublicKey), (std::optional<std::string>, website),
          (std::optional<std::string>, deviceModel),
          (std::optional<std::string>, deviceFingerprint), (std::optional<std::string>, appVersion),
          (std::optional<std::string>, relayUrl), (std::optional<std::string>, relayMailboxId),
          (std::optional<std::string>, relayWriteToken), (std::optional<std::string>, avatarConfig))

// The relay write token lets anyone deposit messages in this library's mailbox: never in a log.
inline bool isSecretField(const CoreRegisterParams*, std::string_view field)
{
    return field == "relayWriteToken";
}

// This library's registration as the core holds it.
VL_RECORD(CoreDirectoryConfig, (std::string, nodeId), (bool, isListed), (bool, requiresApproval),
          (std::string, acceptFrom), (bool, allowBorrowing))

// One library as the directory shows it.
VL_RECORD(CoreHubProfile, (std::string, nodeId), (std::string, displayName),
          (std::optional<std::string>, description), (std::int32_t, bookCount),
          (std::optional<std::string>, locationCountry),
          (std::optional<std::int64_t>, locationCityId), (bool, requiresApproval),
          (std::optional<bool>, allowBorrowing), (std::optional<std::string>, lastSeenAt),
          (std::optional<std::string>, x25519PublicKey), (std::optional<std::string>, website),
          (std::optional<std::string>, deviceModel),
          (std::optional<std::string>, deviceFingerprint), (std::optional<std::string>, appVersion),
          (std::optional<std::string>, avatarConfig))

// One book of a library's catalogue as published on the hub.
VL_RECORD(CoreCatalogEntry, (std::string, isbn), (std::string, title),
          (std::optional<std::string>, author), (std::optional<std::string>, coverUrl),
          (std::optional<std::string>, addedAt))

// A follow between two libraries of the hub directory; `status` is "pending" until approved, then
// "active". `encryptedContact` is sealed for the follower.
VL_RECORD(CoreHubFollow, (std::int64_t, id), (std::string, followerNodeId),
          (std::string, followedNodeId), (std::string, status), (std::string, createdAt),
          (std::optional<std::string>, resolvedAt),
          (std::optional<std::string>, followerDisplayName),
          (std::optional<std::string>, encryptedContact),
          (std::optional<std::string>, followerX25519PublicKey))

// A borrow request between two libraries: incoming for the lender, outgoing for the requester.
// `status` is "pending" until the lender answers ("accepted", "rejected"), or "cancelled".
VL_RECORD(CoreHubBorrowRequest, (std::int64_t, id), (std::string, requesterNodeId),
          (std::string, lenderNodeId), (std::string, isbn), (std::string, bookTitle),
          (std::string, status), (std::string, createdAt), (std::optional<std::string>, resolvedAt),
          (std::optional<std::string>, requesterDisplayName),
          (std::optional<std::string>, lenderDisplayName))

} // namespace vellumora::protocol
