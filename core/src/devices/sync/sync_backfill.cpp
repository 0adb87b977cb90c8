/*
 * Fills the outbox with a snapshot of the synced tables for linked devices whose `backfilled` is
 * 0. runIn() picks the devices, runs one INSERT ... SELECT per table and device, then sets the
 * flag, so a second call queues nothing more for them while it stays set. Rows and flag belong in
 * one transaction: were the rows kept without the flag, the next call would queue them again.
 */
#include "core/devices/sync/sync_backfill.h"

#include "core/devices/sync/synced_tables.h"
#include "core/store/schema_sql.h"
#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

#include <vector>

namespace vellumora::core::devices {

namespace {

// SELECT of the table's rows as outbox rows for one device (bound as ?1, the time as ?2), with
// the payload its log's insert trigger writes.
std::string snapshotSql(const SyncedTables& tables, const SyncedTable& table)
{
    std::string payload = "json_object(";
    if (table.hasIdentity())
        payload += std::string("'") + store::LogPayload::identity + "', t." +
                   quoteIdentifier(table.identityColumn) + ", ";
    if (!table.textIdColumn.empty())
        payload += std::string("'") + store::LogPayload::textKey + "', t." +
                   quoteIdentifier(table.textIdColumn) + ", ";
    // The parts above end with a comma, while columns after the first begin with one, so the first
    // column must come without it.
    bool first = true;
    for (const auto& column : table.columns) {
        payload += (first ? "'" : ", '") + column + "', t." + quoteIdentifier(column);
        first = false;
    }
    for (const auto& reference : table.references) {
        const auto* target = tables.byTable(reference.table);
        if (!target || !target->hasIdentity())
            continue;
        // The subquery swaps the local key for the identity of the row it points to. A null
        // reference, or one whose row is gone, gives a JSON null.
        payload += std::string(", '") + store::LogPayload::referencePrefix + reference.column +
                   "', (SELECT r." + quoteIdentifier(target->identityColumn) + " FROM " +
                   quoteIdentifier(target->table) + " r WHERE r." +
                   quoteIdentifier(target->keyColumn()) + " = t." +
                   quoteIdentifier(reference.column) + ")";
    }
    payload += ")";
    // A table keyed by text has no integer id to send: its rows carry 0 and are ordered by rowid
    // instead.
    const std::string entityId = table.textIdColumn.empty() ? "t.id" : "0";
    const std::string order = table.textIdColumn.empty() ? "t.id" : "t.rowid";
    return "INSERT INTO device_sync_outbox (device_id, log_id, entity_type, entity_id, "
           "operation, payload, created_at) SELECT ?1, NULL, '" +
           table.entityType + "', " + entityId + ", 'INSERT', " + payload + ", ?2 FROM " +
           quoteIdentifier(table.table) + " t ORDER BY " + order;
}

} // namespace

std::uint32_t SyncBackfill::run()
{
    return db_.write([](SQLite::Database& db) { return runIn(db); });
}

std::uint32_t SyncBackfill::runIn(SQLite::Database& db, std::optional<std::int32_t> deviceId)
{
    // With no device given, ?1 is NULL and the last test lets all pending devices through.
    std::vector<std::int32_t> devices;
    // A device paired only to copy the library is sent nothing.
    SQLite::Statement pending(db, "SELECT id FROM linked_devices WHERE backfilled = 0 AND "
                                  "purpose = 'link' AND (?1 IS NULL OR id = ?1)");
    store::bindOptional(pending, 1, deviceId);
    while (pending.executeStep())
        devices.push_back(pending.getColumn(0).getInt());
    if (devices.empty())
        return std::uint32_t{0};

    const auto tables = SyncedTables::load(db);
    const auto now = store::utcNowText();
    std::uint32_t queued = 0;
    for (const auto& table : tables.all()) {
        SQLite::Statement snapshot(db, snapshotSql(tables, table));
        for (const auto id : devices) {
            snapshot.bind(1, id);
            snapshot.bind(2, now);
            // exec() answers the rows inserted, so tables of 10 and 4 rows for two devices add up
            // to 28. The reset lets the statement, prepared once per table, be bound for the next
            // device.
            queued += static_cast<std::uint32_t>(snapshot.exec());
            snapshot.reset();
        }
    }
    // The condition must stay the same as in the SELECT above, or a device could be marked without
    // having been queued its rows.
    SQLite::Statement done(db, "UPDATE linked_devices SET backfilled = 1 WHERE backfilled = 0 "
                               "AND purpose = 'link' AND (?1 IS NULL OR id = ?1)");
    store::bindOptional(done, 1, deviceId);
    done.exec();
    return queued;
}

} // namespace vellumora::core::devices
