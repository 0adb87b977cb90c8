#pragma once

// The device pairing and sync calls of the core. Their callers (the pairing screen, the device
// sync state, the identity recovery dialog, start-up) call them directly, not through the
// facade, and handle failures themselves. Arguments are in wire order; every call fails at once
// with NativeStateError before NativeLib::init(), and an error reply fails it with the core's
// text.

#include "protocol/calls/device_calls.h"

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace vellumora::native {

// The offer's code is what the other installation must send back; it is valid for 300 seconds.
QCoro::Task<protocol::CorePairingOffer> deviceGeneratePairingOffer(const std::string& deviceName,
                                                                   const std::string& libraryUuid);
// Where the offer with `code` stands (protocol::DevicePairingOfferState).
QCoro::Task<std::string> devicePairingOfferState(const std::string& code);
QCoro::Task<std::vector<protocol::CoreLinkedDevice>> deviceListLinked();
QCoro::Task<void> deviceRemoveLinked(std::int32_t deviceId);
// The joining side, once its user confirmed the check code: links the offering installation
// (confirmed) and answers its id.
QCoro::Task<std::int32_t> deviceRegisterLinked(const std::string& name,
                                               const std::vector<std::uint8_t>& ed25519PublicKey,
                                               const std::vector<std::uint8_t>& x25519PublicKey);
// The offering side, once its user confirmed the check code of the device that used its offer.
QCoro::Task<void> deviceConfirmLinked(std::int32_t deviceId);
// Each answers the number of operations approved, rejected, queued or removed.
QCoro::Task<std::uint32_t> deviceSyncApprove(const std::vector<std::int32_t>& opIds);
QCoro::Task<std::uint32_t> deviceSyncApproveAll();
QCoro::Task<std::uint32_t> deviceSyncBackfill();
QCoro::Task<std::vector<protocol::CorePendingReviewOp>> deviceSyncPendingReview();
QCoro::Task<std::uint32_t> deviceSyncReject(const std::vector<std::int32_t>& opIds);
QCoro::Task<std::uint32_t> deviceSyncRejectAll();
QCoro::Task<std::uint32_t> deviceSyncReset();

// The outcome of a sync from the local API's answer: "sent_count", "received_count" and
// "pending_review_count"; a missing or null count is 0 and a fraction is cut to its whole part.
// Throws std::invalid_argument for an answer that is not an object or a count that is not a
// number.
protocol::CoreSyncResult syncResultFromJson(const nlohmann::json& answer);

} // namespace vellumora::native
