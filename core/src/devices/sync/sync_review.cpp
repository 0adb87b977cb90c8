#include "core/devices/sync/sync_review.h"

#include "core/base/core_error.h"
#include "core/devices/sync/operation_applier.h"
#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <tuple>

namespace vellumora::core::devices {

namespace {

struct ReceivedOperation
{
    std::int64_t inboxId = 0;
    std::optional<std::int32_t> deviceId;
    SyncOperation operation;
};

std::string idList(const std::vector<std::int32_t>& ids)
{
    return nlohmann::json(ids).dump();
}

std::vector<ReceivedOperation> selected(SQLite::Database& db,
                                        const std::optional<std::vector<std::int32_t>>& ids)
{
    std::string sql = "SELECT id, device_id, remote_id, entity_type, entity_id, operation, "
                      "payload, created_at FROM device_sync_inbox";
    if (ids)
        sql += " WHERE id IN (SELECT value FROM json_each(?))";
    sql += " ORDER BY id";
    SQLite::Statement stmt(db, sql);
    if (ids)
        stmt.bind(1, idList(*ids));
    std::vector<ReceivedOperation> found;
    while (stmt.executeStep()) {
        found.push_back({stmt.getColumn(0).getInt64(), store::columnInt(stmt, 1),
                         SyncOperation{stmt.getColumn(2).getInt64(), stmt.getColumn(3).getString(),
                                       stmt.getColumn(4).getInt64(), stmt.getColumn(5).getString(),
                                       store::columnText(stmt, 6), stmt.getColumn(7).getString()}});
    }
    return found;
}

// Names the device whose operations are being applied, for the outbox trigger.
void setOrigin(SQLite::Database& db, const std::optional<std::int32_t>& deviceId)
{
    db.exec("DELETE FROM device_sync_origin");
    if (deviceId) {
        SQLite::Statement stmt(db, "INSERT INTO device_sync_origin (id, device_id) VALUES (1, ?)");
        stmt.bind(1, *deviceId);
        stmt.exec();
    }
}

void dropFromInbox(SQLite::Database& db, std::int64_t inboxId)
{
    SQLite::Statement stmt(db, "DELETE FROM device_sync_inbox WHERE id = ?");
    stmt.bind(1, inboxId);
    stmt.exec();
}

constexpr int kMaxPasses = 4;

// The creations (INSERT) still waiting in the inbox, by sending device and row, read once per
// review. A change of a row whose creation from the same device is still waiting here (refused,
// or not yet approved) would land on whatever row has that number on this device.
class WaitingCreations
{
public:
    explicit WaitingCreations(SQLite::Database& db)
    {
        SQLite::Statement stmt(db, "SELECT id, device_id, entity_type, entity_id FROM "
                                   "device_sync_inbox WHERE operation = 'INSERT'");
        while (stmt.executeStep())
            waiting_[{store::columnInt(stmt, 1).value_or(-1), stmt.getColumn(2).getString(),
                      stmt.getColumn(3).getInt64()}]
                .insert(stmt.getColumn(0).getInt64());
    }

    void requireCreationApplied(const ReceivedOperation& received) const
    {
        if (received.operation.operation == "INSERT")
            return;
        const auto it = waiting_.find(keyOf(received));
        if (it != waiting_.end() && !it->second.empty() && *it->second.begin() < received.inboxId)
            throw CoreError("The creation of this " + received.operation.entityType +
                            " from the same device has not been applied yet");
    }

    void applied(const ReceivedOperation& received)
    {
        if (received.operation.operation != "INSERT")
            return;
        const auto it = waiting_.find(keyOf(received));
        if (it != waiting_.end())
            it->second.erase(received.inboxId);
    }

private:
    using Key = std::tuple<std::int64_t, std::string, std::int64_t>;

    static Key keyOf(const ReceivedOperation& received)
    {
        return {received.deviceId.value_or(-1), received.operation.entityType,
                received.operation.entityId};
    }

    std::map<Key, std::set<std::int64_t>> waiting_;
};

// Applies one operation under its own savepoint; on failure keeps it with the reason, which it
// answers.
std::optional<std::string> applyOne(SQLite::Database& db, const OperationApplier& applier,
                                    WaitingCreations& creations, const ReceivedOperation& received)
{
    db.exec("SAVEPOINT apply_operation");
    try {
        creations.requireCreationApplied(received);
        setOrigin(db, received.deviceId);
        applier.apply(db, received.operation);
        dropFromInbox(db, received.inboxId);
        db.exec("RELEASE apply_operation");
        creations.applied(received);
        return std::nullopt;
    } catch (const std::exception& e) {
        const std::string reason = e.what();
        db.exec("ROLLBACK TO apply_operation");
        db.exec("RELEASE apply_operation");
        SQLite::Statement keep(db, "UPDATE device_sync_inbox SET error_message = ? WHERE id = ?");
        keep.bind(1, reason);
        keep.bind(2, received.inboxId);
        keep.exec();
        return reason;
    }
}

} // namespace

std::uint32_t SyncReview::approve(const std::vector<std::int32_t>& ids)
{
    return approveSome(ids);
}

std::uint32_t SyncReview::approveAll()
{
    return approveSome(std::nullopt);
}

std::uint32_t SyncReview::approveSome(const std::optional<std::vector<std::int32_t>>& ids)
{
    return db_.write([&](SQLite::Database& db) {
        const auto tables = SyncedTables::load(db);
        const OperationApplier applier(tables);
        WaitingCreations creations(db);
        std::uint32_t applied = 0;
        auto remaining = selected(db, ids);
        // An operation may come before the one it depends on (a shelf before its parent shelf):
        // what failed is tried again while a pass still applies something.
        for (int pass = 0; pass < kMaxPasses && !remaining.empty(); ++pass) {
            std::vector<ReceivedOperation> failed;
            for (auto& received : remaining) {
                if (auto error = applyOne(db, applier, creations, received))
                    failed.push_back(std::move(received));
                else
                    ++applied;
            }
            const bool progress = failed.size() < remaining.size();
            remaining = std::move(failed);
            if (!progress)
                break;
        }
        db.exec("DELETE FROM device_sync_origin");
        return applied;
    });
}

std::uint32_t SyncReview::reject(const std::vector<std::int32_t>& ids)
{
    return db_.write([&](SQLite::Database& db) {
        SQLite::Statement stmt(db, "DELETE FROM device_sync_inbox WHERE id IN "
                                   "(SELECT value FROM json_each(?))");
        stmt.bind(1, idList(ids));
        return static_cast<std::uint32_t>(stmt.exec());
    });
}

std::uint32_t SyncReview::rejectAll()
{
    return db_.write([](SQLite::Database& db) {
        return static_cast<std::uint32_t>(db.exec("DELETE FROM device_sync_inbox"));
    });
}

} // namespace vellumora::core::devices
