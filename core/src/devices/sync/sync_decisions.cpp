#include "core/devices/sync/sync_decisions.h"

#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

#include <vector>

namespace vellumora::core::devices {

namespace {

// A decision whose match never came (the device was reset, or never synced again) is forgotten.
constexpr const char* kKeptFor = "-30 days";

std::vector<std::uint8_t> keyOf(SQLite::Database& db, const std::string& sql,
                                std::optional<std::int32_t> deviceId)
{
    SQLite::Statement query(db, sql);
    if (deviceId)
        query.bind(1, *deviceId);
    if (!query.executeStep() || query.getColumn(0).isNull())
        return {};
    const auto* bytes = static_cast<const std::uint8_t*>(query.getColumn(0).getBlob());
    return {bytes, bytes + query.getColumn(0).getBytes()};
}

} // namespace

void SyncDecisions::decided(std::int32_t deviceId, const CarriedOperation& incoming,
                            bool tookIncoming)
{
    const auto now = store::utcNowText();
    const auto local = rows_.find(*incoming.table, incoming.identity);
    CarriedOperation decision;
    decision.table = incoming.table;
    decision.identity = incoming.identity;
    decision.decision = CarriedDecision{now};
    if (incoming.operation == "DELETE" ? tookIncoming : !local) {
        // The row goes on both: the device deletes it where it still holds it as it sent it.
        decision.operation = "DELETE";
        decision.row = incoming.row;
    } else if (!local) {
        return; // nothing here to tell
    } else if (incoming.operation == "DELETE") {
        // The row stays on both: the device makes it again.
        decision.operation = "INSERT";
        decision.row = local->row;
    } else {
        // The row is as it is here now, on both: the device takes it where its row is still the
        // one it sent.
        decision.operation = "UPDATE";
        decision.row = local->row;
        decision.before = incoming.row;
    }
    SQLite::Statement queue(db_, "INSERT INTO device_sync_outbox (device_id, log_id, entity_type, "
                                 "entity_id, operation, payload, created_at) "
                                 "VALUES (?, NULL, ?, ?, ?, ?, ?)");
    queue.bind(1, deviceId);
    queue.bind(2, incoming.table->entityType);
    queue.bind(3, incoming.table->textIdColumn.empty() && local ? local->id : std::int64_t{0});
    queue.bind(4, decision.operation);
    queue.bind(5, decision.payload());
    queue.bind(6, now);
    queue.exec();

    SQLite::Statement prune(db_, "DELETE FROM device_sync_decisions WHERE decided_at < "
                                 "strftime('%Y-%m-%dT%H:%M:%fZ', 'now', ?)");
    prune.bind(1, kKeptFor);
    prune.exec();
    SQLite::Statement keep(db_, "INSERT OR REPLACE INTO device_sync_decisions (device_id, "
                                "entity_uid, decided_at) VALUES (?, ?, ?)");
    keep.bind(1, deviceId);
    keep.bind(2, incoming.identity);
    keep.bind(3, now);
    keep.exec();
}

SyncDecisions::Standing SyncDecisions::against(std::int32_t deviceId, const std::string& identity,
                                               const CarriedDecision& theirs)
{
    SQLite::Statement ours(db_, "SELECT decided_at FROM device_sync_decisions WHERE device_id = ? "
                                "AND entity_uid = ?");
    ours.bind(1, deviceId);
    ours.bind(2, identity);
    if (!ours.executeStep())
        return Standing::none;
    const auto at = ours.getColumn(0).getString();
    ours.reset();
    SQLite::Statement forget(db_, "DELETE FROM device_sync_decisions WHERE device_id = ? AND "
                                  "entity_uid = ?");
    forget.bind(1, deviceId);
    forget.bind(2, identity);
    forget.exec();
    if (at != theirs.at)
        return at > theirs.at ? Standing::ours : Standing::theirs;
    const auto ourKey =
        keyOf(db_, "SELECT ed25519_public FROM identities ORDER BY created_at LIMIT 1", {});
    const auto theirKey =
        keyOf(db_, "SELECT ed25519_public FROM linked_devices WHERE id = ?", deviceId);
    return ourKey > theirKey ? Standing::ours : Standing::theirs;
}

} // namespace vellumora::core::devices
