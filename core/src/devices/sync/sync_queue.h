#pragma once

#include "core/devices/sync/operation_applier.h"
#include "core/store/database.h"
#include "protocol/records/device_records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vellumora::core::devices {

// The two halves of the device sync queue (see the devices schema step): the operations waiting
// to go to each linked device, and the operations received from them waiting for review.
class SyncQueue
{
public:
    explicit SyncQueue(store::Database& db) : db_(db) {}

    // Up to `limit` operations queued for `deviceId`, oldest first.
    std::vector<SyncOperation> outgoing(std::int32_t deviceId, std::size_t limit) const;
    // The queued operations up to `lastId` reached the device: they leave the queue.
    std::size_t dropDelivered(std::int32_t deviceId, std::int64_t lastId);
    // The device says it holds this device's queue up to `lastId`: what it holds leaves the
    // queue, unless this library changed under the link since (link_level.h), when nothing of
    // the queue can have reached it and the queue moves past `lastId` instead. A device that
    // cannot bring the link level keeps acknowledging what it took after that move: then
    // `movePast` is false and the acknowledgement drops what it covers.
    void acknowledged(std::int32_t deviceId, std::int64_t lastId, bool movePast = true);

    // Stores the operations from `deviceId` that are newer than what was already received from
    // it (a batch sent twice is stored once), for review, and settles what needs no review
    // (inbox_settlement.h). Answers how many were new, whatever became of them: the sender
    // learns nothing of this device's rows.
    std::size_t receive(std::int32_t deviceId, const std::vector<SyncOperation>& operations);
    // The highest id of the device's outbox already received here.
    std::int64_t receivedCursor(std::int32_t deviceId) const;

    // In arrival order, each with its review (review_list.h).
    std::vector<protocol::CorePendingReviewOp> pendingReview() const;
    std::int64_t pendingCount() const;

    // Empties both halves (and forgets the decisions sent) and marks every device for a new
    // backfill. Answers how many operations were dropped.
    std::uint32_t reset();

private:
    store::Database& db_;
};

} // namespace vellumora::core::devices
