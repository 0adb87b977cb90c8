#include "core/devices/sync/sync_backfill.h"

#include "core/devices/sync/synced_tables.h"
#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

#include <vector>

namespace vellumora::core::devices {

namespace {

// SELECT of the table's rows as outbox rows for one device (bound as ?1, the time as ?2).
std::string snapshotSql(const SyncedTable& table)
{
    std::string payload = "json_object(";
    bool first = true;
    if (!table.textIdColumn.empty()) {
        payload += "'_str_id', " + quoteIdentifier(table.textIdColumn);
        first = false;
    }
    for (const auto& column : table.columns) {
        payload += (first ? "'" : ", '") + column + "', " + quoteIdentifier(column);
        first = false;
    }
    payload += ")";
    const std::string entityId = table.textIdColumn.empty() ? "id" : "0";
    const std::string order = table.textIdColumn.empty() ? "id" : "rowid";
    return "INSERT INTO device_sync_outbox (device_id, log_id, entity_type, entity_id, "
           "operation, payload, created_at) SELECT ?1, NULL, '" +
           table.entityType + "', " + entityId + ", 'INSERT', " + payload + ", ?2 FROM " +
           quoteIdentifier(table.table) + " ORDER BY " + order;
}

} // namespace

std::uint32_t SyncBackfill::run()
{
    return db_.write([](SQLite::Database& db) {
        std::vector<std::int32_t> devices;
        SQLite::Statement pending(db, "SELECT id FROM linked_devices WHERE backfilled = 0");
        while (pending.executeStep())
            devices.push_back(pending.getColumn(0).getInt());
        if (devices.empty())
            return std::uint32_t{0};

        const auto tables = SyncedTables::load(db);
        const auto now = store::utcNowText();
        std::uint32_t queued = 0;
        for (const auto& table : tables.all()) {
            SQLite::Statement snapshot(db, snapshotSql(table));
            for (const auto deviceId : devices) {
                snapshot.bind(1, deviceId);
                snapshot.bind(2, now);
                queued += static_cast<std::uint32_t>(snapshot.exec());
                snapshot.reset();
            }
        }
        SQLite::Statement done(db, "UPDATE linked_devices SET backfilled = 1 WHERE backfilled = 0");
        done.exec();
        return queued;
    });
}

} // namespace vellumora::core::devices
