/*
 * Moves operations between the database and the linked devices. Outgoing ones are read in id order
 * and leave the outbox once the device confirms an id. Incoming ones are filtered by a per-device
 * cursor, written to the inbox, and handed to InboxSettlement within the same write. Both
 * directions rely on ids that ascend per sender, since a single number stands for everything up to
 * it.
 */
#include "core/devices/sync/sync_queue.h"

#include "core/devices/sync/inbox_settlement.h"
#include "core/devices/sync/link_level.h"
#include "core/devices/sync/review_list.h"
#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::devices {

// Ascending ids matter here: the other side confirms a batch by its highest id, so sending a
// higher id before a lower one would let the lower one be dropped undelivered.
std::vector<SyncOperation> SyncQueue::outgoing(std::int32_t deviceId, std::size_t limit) const
{
    return db_.read([&](SQLite::Database& db) {
        SQLite::Statement stmt(db, "SELECT id, entity_type, entity_id, operation, payload, "
                                   "created_at FROM device_sync_outbox WHERE device_id = ? "
                                   "ORDER BY id LIMIT ?");
        stmt.bind(1, deviceId);
        stmt.bind(2, static_cast<std::int64_t>(limit));
        std::vector<SyncOperation> operations;
        while (stmt.executeStep()) {
            operations.push_back({stmt.getColumn(0).getInt64(), stmt.getColumn(1).getString(),
                                  stmt.getColumn(2).getInt64(), stmt.getColumn(3).getString(),
                                  store::columnText(stmt, 4), stmt.getColumn(5).getString()});
        }
        return operations;
    });
}

std::size_t SyncQueue::dropDelivered(std::int32_t deviceId, std::int64_t lastId)
{
    return db_.write([&](SQLite::Database& db) {
        SQLite::Statement stmt(db,
                               "DELETE FROM device_sync_outbox WHERE device_id = ? AND id <= ?");
        stmt.bind(1, deviceId);
        stmt.bind(2, lastId);
        return static_cast<std::size_t>(stmt.exec());
    });
}

void SyncQueue::acknowledged(std::int32_t deviceId, std::int64_t lastId, bool movePast)
{
    db_.write([&](SQLite::Database& db) {
        // With a changed link level, ids at or below lastId no longer prove delivery. If the
        // device reports 40 and the queue holds 1 to 10, the DELETE below would remove ten
        // operations that never arrived.
        if (movePast && LinkLevel::pending(db, deviceId)) {
            LinkLevel::moveQueuePast(db, deviceId, lastId);
            return;
        }
        SQLite::Statement stmt(db,
                               "DELETE FROM device_sync_outbox WHERE device_id = ? AND id <= ?");
        stmt.bind(1, deviceId);
        stmt.bind(2, lastId);
        stmt.exec();
    });
}

// With a cursor of 7, a batch of 6, 7, 8, 9 stores 8 and 9, moves the cursor to 9 and answers 2.
// Sending the same batch again answers 0. A device that is not linked also gets 0, with nothing
// stored.
std::size_t SyncQueue::receive(std::int32_t deviceId, const std::vector<SyncOperation>& operations)
{
    return db_.write([&](SQLite::Database& db) {
        SQLite::Statement device(db, "SELECT name, received_cursor FROM linked_devices "
                                     "WHERE id = ?");
        device.bind(1, deviceId);
        if (!device.executeStep())
            return std::size_t{0};
        // The name is copied into the row as text, so the entry can still tell where it came from
        // once its device id is gone.
        const std::string source = "device:" + device.getColumn(0).getString();
        std::int64_t cursor = device.getColumn(1).getInt64();

        const auto tables = SyncedTables::load(db);
        SQLite::Statement insert(db, "INSERT INTO device_sync_inbox (device_id, remote_id, "
                                     "entity_type, entity_id, operation, payload, source, "
                                     "created_at, received_at, entity_uid, hold_reason, "
                                     "error_message) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const auto now = store::utcNowText();
        std::vector<InboxSettlement::Received> received;
        std::size_t stored = 0;
        for (const auto& op : operations) {
            // The cursor moves inside this loop too, so an id repeated within one batch is also
            // stored once. The batch has to be in ascending order, or a lower id after a higher
            // one would be skipped.
            if (op.id <= cursor)
                continue;
            auto read = CarriedOperation::read(tables, op.entityType, op.operation, op.payload);
            insert.bind(1, deviceId);
            insert.bind(2, op.id);
            insert.bind(3, op.entityType);
            insert.bind(4, op.entityId);
            insert.bind(5, op.operation);
            store::bindOptional(insert, 6, op.payload);
            insert.bind(7, source);
            insert.bind(8, op.createdAt);
            insert.bind(9, now);
            if (auto* carried = std::get_if<CarriedOperation>(&read)) {
                insert.bind(10, carried->identity);
                // Bindings survive reset(), so the unused columns are set to NULL explicitly.
                // Otherwise a good operation after a held one would inherit its hold reason.
                insert.bind(11);
                insert.bind(12);
            } else {
                // Kept for the user to see and reject: nothing of it applies.
                const auto& reason = std::get<HoldReason>(read);
                insert.bind(10);
                insert.bind(11, reason.code);
                insert.bind(12, reason.detail);
            }
            insert.exec();
            insert.reset();
            // The row id has to be read before another insert replaces it. Held operations are not
            // added, so settlement sees just those that could be read.
            if (auto* carried = std::get_if<CarriedOperation>(&read))
                received.push_back({db.getLastInsertRowid(), std::move(*carried)});
            // Held operations move the cursor as well, so an unreadable one is not taken in again
            // with the next batch.
            cursor = op.id;
            ++stored;
        }
        // Saved in the same write as the rows it covers: a cursor stored without them would make
        // later batches skip those operations for good.
        SQLite::Statement advance(db, "UPDATE linked_devices SET received_cursor = ? WHERE id = ?");
        advance.bind(1, cursor);
        advance.bind(2, deviceId);
        advance.exec();
        // Runs after the whole batch is in the inbox, so settlement can take later operations of
        // the batch into account.
        InboxSettlement(db, tables).settle(deviceId, std::move(received));
        return stored;
    });
}

std::int64_t SyncQueue::receivedCursor(std::int32_t deviceId) const
{
    // 0 for a device that is not linked.
    return db_.read([&](SQLite::Database& db) -> std::int64_t {
        SQLite::Statement stmt(db, "SELECT received_cursor FROM linked_devices WHERE id = ?");
        stmt.bind(1, deviceId);
        return stmt.executeStep() ? stmt.getColumn(0).getInt64() : 0;
    });
}

std::vector<protocol::CorePendingReviewOp> SyncQueue::pendingReview() const
{
    return db_.read([](SQLite::Database& db) { return ReviewList::of(db); });
}

std::int64_t SyncQueue::pendingCount() const
{
    return db_.read([](SQLite::Database& db) {
        return db.execAndGet("SELECT count(*) FROM device_sync_inbox").getInt64();
    });
}

// The answer counts outbox and inbox rows only, not the decisions and rejected rows also deleted.
// received_cursor is kept, so receive still skips ids it has already passed.
std::uint32_t SyncQueue::reset()
{
    return db_.write([](SQLite::Database& db) {
        const auto outgoing = db.exec("DELETE FROM device_sync_outbox");
        const auto incoming = db.exec("DELETE FROM device_sync_inbox");
        db.exec("DELETE FROM device_sync_decisions");
        db.exec("DELETE FROM device_sync_rejected");
        db.exec("UPDATE linked_devices SET backfilled = 0");
        return static_cast<std::uint32_t>(outgoing + incoming);
    });
}

} // namespace vellumora::core::devices
