#pragma once

#include "protocol/record.h"

namespace vellumora::protocol {

// A pairing offer made by this installation: the code the other installation must send, and
// when the offer stops being accepted (Unix seconds).
VL_RECORD(CorePairingOffer, (std::string, code), (std::uint64_t, expiresAt))

// An installation of the same library paired with this one. `lastAddress` is the base address
// at which the device last answered a sync with a valid signature; `lastSyncError` the reason the
// last sync with it failed (none after a success). A device that used one of our pairing offers
// stays unconfirmed until the user compared the check code and confirmed it: no sync runs with it
// before, and it goes away by itself after a while. `checkCode` is the code of the pairing
// ("123 456"), none while the pairing has not settled it (a device without one cannot be
// confirmed). `levelPending` is why this library must be brought level with the device at the
// next sync ("restore", "merge", "rollback", "reset": it changed under the link); `levelledAfter`,
// `levelledSide` ("here": this library changed, "there": the device's) and `levelledAt` (UTC)
// tell of the last time the two were brought level. `levelUnansweredAt` (UTC) is when the device
// last synced without taking part in bringing the link level (a build from before it could):
// the link stays marked until the device is updated.
VL_RECORD(CoreLinkedDevice, (std::int32_t, id), (std::string, name), (Bytes, ed25519PublicKey),
          (Bytes, x25519PublicKey), (std::optional<std::string>, lastAddress),
          (std::optional<std::string>, lastSyncError), (std::optional<std::string>, lastSyncedAt),
          (std::optional<std::string>, pairedAt), (bool, confirmed),
          (std::optional<std::string>, checkCode), (std::optional<std::string>, levelPending),
          (std::optional<std::string>, levelledAfter), (std::optional<std::string>, levelledSide),
          (std::optional<std::string>, levelledAt), (std::optional<std::string>, levelUnansweredAt))

// An operation received from a linked device, waiting for the user's decision. `source` is
// "device:" followed by the sending device's name; `entityId` is the sender's number of the row,
// never used to find it here. `entityUid` is the identity of the row it changes (none for an
// operation received before rows had identities); `review` a JSON object built each time the
// queue is listed, describing this device's rows as they are now: "state" ("ready", "conflict",
// "held"), "reason" (null or {"code", "entity_type", "detail"}), "local" and "incoming" (null or
// the words naming the row: "entity_type", "title", "author", "name", "display"), "changes"
// ([{"field", "here", "incoming", "base"?}]) and "goes_with" ({type: count})
// (core/devices/sync/review_list.h).
VL_RECORD(CorePendingReviewOp, (std::int32_t, id), (std::string, entityType),
          (std::int32_t, entityId), (std::string, operation), (std::optional<std::string>, payload),
          (std::string, source), (std::string, createdAt), (std::optional<std::string>, entityUid),
          (std::string, review))

// The outcome of one sync with a linked device. Never crosses the bridge: it is read from the
// answer of the local API's device sync endpoint.
// `levelUnanswered`: the link waits to be brought level and the device did not take part (it
// runs a build from before it could).
VL_RECORD(CoreSyncResult, (std::int64_t, sentCount), (std::int64_t, receivedCount),
          (std::int64_t, pendingReviewCount), (bool, levelUnanswered))

} // namespace vellumora::protocol
