/*
 * Reads and edits the waiting rows of device_sync_inbox on a connection and transaction owned by
 * the caller. The lookups share one SELECT and differ only in the WHERE text and bindings they
 * pass, so they yield the same entry shape in ascending id order. The edits take an inbox id,
 * which an approval gets from an entry read earlier. The origin marker sits in a table of its own
 * and stays set until the next setOrigin call.
 */
#include "core/devices/sync/sync_inbox.h"

#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>
#include <nlohmann/json.hpp>

namespace vellumora::core::devices {

// `where` is pasted straight after the table name, so it must be empty or start with a space, and
// `bind` must fill the parameters it introduces.
std::vector<InboxEntry> SyncInbox::select(const std::string& where,
                                          const std::function<void(SQLite::Statement&)>& bind)
{
    SQLite::Statement stmt(db_, "SELECT id, device_id, remote_id, entity_type, entity_id, "
                                "operation, payload, created_at, source, entity_uid, hold_reason, "
                                "error_message FROM device_sync_inbox" +
                                    where + " ORDER BY id");
    bind(stmt);
    std::vector<InboxEntry> found;
    while (stmt.executeStep()) {
        InboxEntry entry;
        // Columns are read by position, so this order must match the SELECT list. entry.id is the
        // row's number in this inbox, while operation.id is remote_id, the number the sender gave
        // it.
        entry.id = stmt.getColumn(0).getInt64();
        entry.deviceId = store::columnInt(stmt, 1);
        entry.operation = {stmt.getColumn(2).getInt64(), stmt.getColumn(3).getString(),
                           stmt.getColumn(4).getInt64(), stmt.getColumn(5).getString(),
                           store::columnText(stmt, 6),   stmt.getColumn(7).getString()};
        entry.source = stmt.getColumn(8).getString();
        entry.entityUid = store::columnText(stmt, 9);
        entry.holdReason = store::columnText(stmt, 10);
        entry.errorMessage = store::columnText(stmt, 11);
        found.push_back(std::move(entry));
    }
    return found;
}

std::vector<InboxEntry> SyncInbox::entries(const std::optional<std::vector<std::int32_t>>& ids)
{
    if (!ids)
        return select("", [](SQLite::Statement&) {});
    // The whole list travels as one JSON parameter, so the SQL stays the same for any number of
    // ids. An empty list becomes [] and matches nothing, unlike no list at all, which selects
    // every row.
    return select(" WHERE id IN (SELECT value FROM json_each(?))",
                  [&](SQLite::Statement& stmt) { stmt.bind(1, nlohmann::json(*ids).dump()); });
}

std::optional<InboxEntry> SyncInbox::entry(std::int64_t id)
{
    auto found = select(" WHERE id = ?", [&](SQLite::Statement& stmt) { stmt.bind(1, id); });
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::vector<InboxEntry> SyncInbox::about(const std::string& entityUid,
                                         std::optional<std::int32_t> deviceId,
                                         std::optional<std::int64_t> before)
{
    return select(" WHERE entity_uid = ?1 AND hold_reason IS NULL AND (?2 IS NULL OR device_id = "
                  "?2) AND (?3 IS NULL OR id < ?3)",
                  [&](SQLite::Statement& stmt) {
                      stmt.bind(1, entityUid);
                      store::bindOptional(stmt, 2, deviceId);
                      store::bindOptional(stmt, 3, before);
                  });
}

void SyncInbox::drop(std::int64_t id)
{
    SQLite::Statement stmt(db_, "DELETE FROM device_sync_inbox WHERE id = ?");
    stmt.bind(1, id);
    stmt.exec();
}

void SyncInbox::rewrite(std::int64_t id, const std::string& operation, const std::string& payload)
{
    // The old error described the content being replaced, so it is cleared. entity_uid is left
    // alone, so the new payload must still be about the same row.
    SQLite::Statement stmt(db_, "UPDATE device_sync_inbox SET operation = ?, payload = ?, "
                                "error_message = NULL WHERE id = ?");
    stmt.bind(1, operation);
    stmt.bind(2, payload);
    stmt.bind(3, id);
    stmt.exec();
}

void SyncInbox::keepWithError(std::int64_t id, const std::string& error)
{
    SQLite::Statement stmt(db_, "UPDATE device_sync_inbox SET error_message = ? WHERE id = ?");
    stmt.bind(1, error);
    stmt.bind(2, id);
    stmt.exec();
}

void SyncInbox::setOrigin(const std::optional<std::int32_t>& deviceId)
{
    // Clearing first keeps at most one origin: a second device replaces the first, and no device
    // leaves the table empty.
    db_.exec("DELETE FROM device_sync_origin");
    if (deviceId) {
        SQLite::Statement stmt(db_, "INSERT INTO device_sync_origin (id, device_id) VALUES (1, ?)");
        stmt.bind(1, *deviceId);
        stmt.exec();
    }
}

} // namespace vellumora::core::devices
