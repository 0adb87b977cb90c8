#pragma once

// Operations as a linked device sends them, for the tests of the receiving side: payloads in the
// shape the log triggers write, and a device to receive them from.

#include "core/devices/linked_device_repository.h"
#include "core/devices/sync/sync_queue.h"
#include "core/devices/sync/synced_tables.h"
#include "core/store/database.h"

#include <SQLiteCpp/Statement.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vellumora::testing {

// An identity of the form the core gives, all of one hexadecimal digit.
inline std::string uidOf(char digit)
{
    return std::string(32, digit);
}

// A row as an operation carries it: values by column (null for the columns it leaves out) and
// the identities of the rows it refers to, by reference column.
struct SentRow
{
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    nlohmann::ordered_json references = nlohmann::ordered_json::object();
};

// A payload of `entityType` as its log writes it: the row's identity `uid`, every column of the
// table and every reference ("_ref_" keys) of `row`, and, given, the row as it was before.
inline std::string payloadOf(core::store::Database& db, const std::string& entityType,
                             const std::string& uid, const SentRow& row,
                             const std::optional<SentRow>& before = std::nullopt)
{
    const auto tables = db.read(
        [](SQLite::Database& connection) { return core::devices::SyncedTables::load(connection); });
    const auto* table = tables.byEntityType(entityType);
    if (!table)
        return "{}";
    const auto keys = [&](const SentRow& sent) {
        nlohmann::ordered_json payload = nlohmann::ordered_json::object();
        for (const auto& column : table->columns)
            payload[column] = sent.values.value(column, nlohmann::ordered_json());
        for (const auto& reference : table->references)
            payload["_ref_" + reference.column] =
                sent.references.value(reference.column, nlohmann::ordered_json());
        return payload;
    };
    nlohmann::ordered_json payload = {{"_uid", uid}};
    if (!table->textIdColumn.empty())
        payload["_str_id"] = uid;
    payload.update(keys(row));
    if (before)
        payload["_before"] = keys(*before);
    return payload.dump();
}

// The rows `sql` reads from `db`, as "a|b;c|d;": each column's text, "|" between columns and ";"
// after each row.
inline std::string rowsText(core::store::Database& db, const std::string& sql)
{
    return db.read([&](SQLite::Database& connection) {
        SQLite::Statement stmt(connection, sql);
        std::string rows;
        while (stmt.executeStep()) {
            for (int i = 0; i < stmt.getColumnCount(); ++i)
                rows += (i ? "|" : "") + stmt.getColumn(i).getString();
            rows += ";";
        }
        return rows;
    });
}

// One operation as it travels; `id` is its place in the sender's queue.
inline core::devices::SyncOperation sentOperation(std::int64_t id, std::string entityType,
                                                  std::int64_t entityId, std::string operation,
                                                  std::optional<std::string> payload)
{
    return {id,
            std::move(entityType),
            entityId,
            std::move(operation),
            std::move(payload),
            "2024-05-01T09:30:00.000Z"};
}

// A linked device that operations are received from.
inline std::int32_t linkedDevice(core::store::Database& db, const std::string& name,
                                 std::uint8_t key)
{
    const std::vector<std::uint8_t> bytes(32, key);
    return core::devices::LinkedDeviceRepository(db).link(name, bytes, bytes);
}

} // namespace vellumora::testing
