#include "core/devices/linked_device_repository.h"

#include "core/base/core_error.h"
#include "core/store/sql_values.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::devices {

namespace {

constexpr const char* kColumns = "id, name, ed25519_public, x25519_public, last_address, "
                                 "last_sync_error, last_synced_at, paired_at";

protocol::Bytes blob(const SQLite::Column& column)
{
    const auto* data = static_cast<const std::uint8_t*>(column.getBlob());
    return protocol::Bytes(data, data + column.getBytes());
}

protocol::CoreLinkedDevice readDevice(const SQLite::Statement& stmt)
{
    protocol::CoreLinkedDevice device;
    device.id = stmt.getColumn(0).getInt();
    device.name = stmt.getColumn(1).getString();
    device.ed25519PublicKey = blob(stmt.getColumn(2));
    device.x25519PublicKey = blob(stmt.getColumn(3));
    device.lastAddress = store::columnText(stmt, 4);
    device.lastSyncError = store::columnText(stmt, 5);
    device.lastSyncedAt = store::columnText(stmt, 6);
    device.pairedAt = store::columnText(stmt, 7);
    return device;
}

void bindKey(SQLite::Statement& stmt, int index, std::span<const std::uint8_t> key)
{
    stmt.bind(index, key.data(), static_cast<int>(key.size()));
}

} // namespace

std::vector<protocol::CoreLinkedDevice> LinkedDeviceRepository::list() const
{
    return db_.read([](SQLite::Database& db) {
        SQLite::Statement stmt(db, std::string("SELECT ") + kColumns +
                                       " FROM linked_devices ORDER BY id");
        std::vector<protocol::CoreLinkedDevice> devices;
        while (stmt.executeStep())
            devices.push_back(readDevice(stmt));
        return devices;
    });
}

std::optional<protocol::CoreLinkedDevice> LinkedDeviceRepository::find(std::int32_t id) const
{
    return db_.read([id](SQLite::Database& db) -> std::optional<protocol::CoreLinkedDevice> {
        SQLite::Statement stmt(db, std::string("SELECT ") + kColumns +
                                       " FROM linked_devices WHERE id = ?");
        stmt.bind(1, id);
        if (!stmt.executeStep())
            return std::nullopt;
        return readDevice(stmt);
    });
}

std::optional<protocol::CoreLinkedDevice>
LinkedDeviceRepository::findByKey(std::span<const std::uint8_t> ed25519) const
{
    return db_.read([ed25519](SQLite::Database& db) -> std::optional<protocol::CoreLinkedDevice> {
        SQLite::Statement stmt(db, std::string("SELECT ") + kColumns +
                                       " FROM linked_devices WHERE ed25519_public = ?");
        bindKey(stmt, 1, ed25519);
        if (!stmt.executeStep())
            return std::nullopt;
        return readDevice(stmt);
    });
}

std::int32_t LinkedDeviceRepository::link(const std::string& name,
                                          std::span<const std::uint8_t> ed25519,
                                          std::span<const std::uint8_t> x25519)
{
    return db_.write([&](SQLite::Database& db) { return link(db, name, ed25519, x25519); });
}

std::int32_t LinkedDeviceRepository::link(SQLite::Database& db, const std::string& name,
                                          std::span<const std::uint8_t> ed25519,
                                          std::span<const std::uint8_t> x25519)
{
    if (ed25519.size() != kKeySize || x25519.size() != kKeySize)
        throw CoreError("A linked device needs 32-byte Ed25519 and X25519 public keys");
    SQLite::Statement upsert(
        db, "INSERT INTO linked_devices (name, ed25519_public, x25519_public, paired_at) "
            "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (ed25519_public) DO UPDATE SET "
            "name = excluded.name, x25519_public = excluded.x25519_public, "
            "paired_at = excluded.paired_at RETURNING id");
    upsert.bind(1, name);
    bindKey(upsert, 2, ed25519);
    bindKey(upsert, 3, x25519);
    upsert.bind(4, store::utcNowText());
    upsert.executeStep();
    return upsert.getColumn(0).getInt();
}

bool LinkedDeviceRepository::remove(std::int32_t id)
{
    return db_.write([id](SQLite::Database& db) {
        SQLite::Statement stmt(db, "DELETE FROM linked_devices WHERE id = ?");
        stmt.bind(1, id);
        return stmt.exec() > 0;
    });
}

void LinkedDeviceRepository::recordSuccess(std::int32_t id,
                                           const std::optional<std::string>& address)
{
    db_.write([&](SQLite::Database& db) {
        SQLite::Statement stmt(db, "UPDATE linked_devices SET last_synced_at = ?1, "
                                   "last_sync_error = NULL, "
                                   "last_address = coalesce(?2, last_address) WHERE id = ?3");
        stmt.bind(1, store::utcNowText());
        store::bindOptional(stmt, 2, address);
        stmt.bind(3, id);
        stmt.exec();
    });
}

void LinkedDeviceRepository::recordFailure(std::int32_t id, const std::string& error)
{
    db_.write([&](SQLite::Database& db) {
        SQLite::Statement stmt(db, "UPDATE linked_devices SET last_sync_error = ? WHERE id = ?");
        stmt.bind(1, error);
        stmt.bind(2, id);
        stmt.exec();
    });
}

void LinkedDeviceRepository::touch(SQLite::Database& db, std::int32_t id)
{
    SQLite::Statement stmt(db, "UPDATE linked_devices SET last_synced_at = ? WHERE id = ?");
    stmt.bind(1, store::utcNowText());
    stmt.bind(2, id);
    stmt.exec();
}

} // namespace vellumora::core::devices
