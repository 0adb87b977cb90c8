/*
 * Stores the paired devices in the linked_devices table, one row for each Ed25519 key. link()
 * writes a row unconfirmed and with a deadline; awaitReveal() and settle() carry it through the
 * exchange that yields its check code, and confirm() accepts it. Lookups filter by kLive, so an
 * expired row is out of sight before a delete with kExpiring removes it. Methods that take a
 * SQLite::Database work on the caller's connection and can join a larger write; the others open
 * their own read or write through db_.
 */
#include "core/devices/linked_device_repository.h"

#include "base/pairing_check_code.h"
#include "core/base/core_error.h"
#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

#include <chrono>

namespace vellumora::core::devices {

namespace {

// readDevice reads these columns by position, 0 to 14. A column put in the middle would shift the
// ones after it, so both lists must change together.
constexpr const char* kColumns = "id, name, ed25519_public, x25519_public, last_address, "
                                 "last_sync_error, last_synced_at, paired_at, confirmed, "
                                 "check_code, level_pending, levelled_after, levelled_side, "
                                 "levelled_at, level_unanswered_at";
// The devices still in place at ?1 (Unix seconds).
constexpr const char* kLive = "((confirmed = 1 AND purpose = 'link') OR confirm_by > ?1)";
// Those that go by time: unconfirmed, or paired for a copy.
constexpr const char* kExpiring = "(confirmed = 0 OR purpose = 'clone') AND confirm_by <= ?";

// Gives the time to judge deadlines by: the caller's, or else the system clock in whole seconds. A
// row with confirm_by 1000 is live at 999 and expired at 1000, as kLive asks for more than now and
// kExpiring for now or less.
std::int64_t nowOr(std::optional<std::int64_t> now)
{
    if (now)
        return *now;
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Copies the bytes, because SQLite's pointer is good only until the statement moves on. A NULL
// column has a length of 0 and gives an empty result.
protocol::Bytes blob(const SQLite::Column& column)
{
    const auto* data = static_cast<const std::uint8_t*>(column.getBlob());
    return protocol::Bytes(data, data + column.getBytes());
}

// Needs a statement that stands on a row and selected kColumns.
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
    device.confirmed = stmt.getColumn(8).getInt() != 0;
    device.checkCode = store::columnText(stmt, 9);
    device.levelPending = store::columnText(stmt, 10);
    device.levelledAfter = store::columnText(stmt, 11);
    device.levelledSide = store::columnText(stmt, 12);
    device.levelledAt = store::columnText(stmt, 13);
    device.levelUnansweredAt = store::columnText(stmt, 14);
    return device;
}

// Binds the key as a blob. SQLiteCpp copies the bytes here, so the span need not last until the
// statement runs.
void bindKey(SQLite::Statement& stmt, int index, std::span<const std::uint8_t> key)
{
    stmt.bind(index, key.data(), static_cast<int>(key.size()));
}

} // namespace

std::vector<protocol::CoreLinkedDevice>
LinkedDeviceRepository::list(std::optional<std::int64_t> now, PairingPurpose purpose) const
{
    // The time is fixed before the read begins, so all rows are judged against the same second.
    return db_.read([at = nowOr(now), purpose](SQLite::Database& db) {
        // kLive already uses ?1 for the time, so the conditions added to it number theirs from ?2.
        // Ordering by id keeps the result the same from call to call.
        SQLite::Statement stmt(db, std::string("SELECT ") + kColumns +
                                       " FROM linked_devices WHERE " + kLive +
                                       " AND purpose = ?2 ORDER BY id");
        stmt.bind(1, at);
        stmt.bind(2, purposeText(purpose));
        std::vector<protocol::CoreLinkedDevice> devices;
        while (stmt.executeStep())
            devices.push_back(readDevice(stmt));
        return devices;
    });
}

std::optional<protocol::CoreLinkedDevice>
LinkedDeviceRepository::find(std::int32_t id, std::optional<std::int64_t> now,
                             PairingPurpose purpose) const
{
    // The purpose is part of the match: the id of a device paired for a copy finds nothing when
    // asked for as a link.
    return db_.read([id, at = nowOr(now),
                     purpose](SQLite::Database& db) -> std::optional<protocol::CoreLinkedDevice> {
        SQLite::Statement stmt(db, std::string("SELECT ") + kColumns +
                                       " FROM linked_devices WHERE " + kLive +
                                       " AND id = ?2 AND purpose = ?3");
        stmt.bind(1, at);
        stmt.bind(2, id);
        stmt.bind(3, purposeText(purpose));
        if (!stmt.executeStep())
            return std::nullopt;
        return readDevice(stmt);
    });
}

std::optional<protocol::CoreLinkedDevice>
LinkedDeviceRepository::findByKey(std::span<const std::uint8_t> ed25519,
                                  std::optional<std::int64_t> now, PairingPurpose purpose) const
{
    // A handful of devices at most: every key is compared, in constant time, rather than letting
    // the database's index tell how much of a key matched.
    std::optional<protocol::CoreLinkedDevice> match;
    // The loop runs on after a match, and the comparison stands before `!match` for the same
    // reason: the other way round, && would skip the remaining keys, and the time taken would show
    // where the match was.
    for (auto& device : list(now, purpose))
        if (base::sameKey(device.ed25519PublicKey, ed25519) && !match)
            match = std::move(device);
    return match;
}

std::int32_t LinkedDeviceRepository::link(const std::string& name,
                                          std::span<const std::uint8_t> ed25519,
                                          std::span<const std::uint8_t> x25519,
                                          const std::optional<std::string>& checkCode,
                                          PairingPurpose purpose)
{
    // Puts the cleanup and the insert of the overload below into one write.
    return db_.write(
        [&](SQLite::Database& db) { return link(db, name, ed25519, x25519, checkCode, purpose); });
}

std::int32_t LinkedDeviceRepository::link(SQLite::Database& db, const std::string& name,
                                          std::span<const std::uint8_t> ed25519,
                                          std::span<const std::uint8_t> x25519,
                                          const std::optional<std::string>& checkCode,
                                          PairingPurpose purpose)
{
    // Checked before any statement runs, so a bad key changes nothing, not even the expired rows.
    if (ed25519.size() != kKeySize || x25519.size() != kKeySize)
        throw CoreError("A linked device needs 32-byte Ed25519 and X25519 public keys");
    const auto now = nowOr({});
    // Clearing expired rows first decides what happens to a known key. If its row has run out, it
    // is deleted and the device is inserted as a new row. If the row is live, the upsert below
    // updates it, and it keeps its id and the columns not named there, such as last_address.
    SQLite::Statement drop(db, std::string("DELETE FROM linked_devices WHERE ") + kExpiring);
    drop.bind(1, now);
    drop.exec();
    // A device paired again goes back to unconfirmed: its new keys are not checked yet.
    SQLite::Statement upsert(
        db, "INSERT INTO linked_devices (name, ed25519_public, x25519_public, paired_at, "
            "confirmed, confirm_by, check_code, purpose) VALUES (?1, ?2, ?3, ?4, 0, ?5, ?6, ?7) "
            "ON CONFLICT (ed25519_public) DO UPDATE SET name = excluded.name, "
            "x25519_public = excluded.x25519_public, paired_at = excluded.paired_at, "
            "confirmed = 0, confirm_by = excluded.confirm_by, check_code = excluded.check_code, "
            "purpose = excluded.purpose, pairing_commitment = NULL, pairing_nonce = NULL "
            "RETURNING id");
    // On a conflict the update also clears the commitment and nonce, so what is left of an earlier
    // pairing cannot be completed against the new keys.
    upsert.bind(1, name);
    bindKey(upsert, 2, ed25519);
    bindKey(upsert, 3, x25519);
    upsert.bind(4, store::utcNowText());
    // Paired at second 1000, a row stays live until just before 1000 + kUnconfirmedSeconds, unless
    // a confirmation lifts the deadline.
    upsert.bind(5, now + kUnconfirmedSeconds);
    store::bindOptional(upsert, 6, checkCode);
    upsert.bind(7, purposeText(purpose));
    // This single step writes the row and fetches the id from RETURNING; exec() would throw on a
    // statement that gives back a row. RETURNING gives the right id after an update as well, where
    // SQLite's last insert id would not.
    upsert.executeStep();
    return upsert.getColumn(0).getInt();
}

void LinkedDeviceRepository::awaitReveal(SQLite::Database& db, std::int32_t id,
                                         std::span<const std::uint8_t> commitment,
                                         std::span<const std::uint8_t> nonce)
{
    // Clearing the check code makes confirm() answer noCheckCode for an unconfirmed row until
    // settle() stores one.
    SQLite::Statement stmt(db, "UPDATE linked_devices SET pairing_commitment = ?1, "
                               "pairing_nonce = ?2, check_code = NULL WHERE id = ?3");
    bindKey(stmt, 1, commitment);
    bindKey(stmt, 2, nonce);
    stmt.bind(3, id);
    stmt.exec();
}

std::optional<LinkedDeviceRepository::PendingPairing>
LinkedDeviceRepository::pendingPairing(SQLite::Database& db, std::span<const std::uint8_t> ed25519)
{
    // Finds the unconfirmed, unexpired rows that awaitReveal() has prepared. Once settle() has
    // cleared the commitment and nonce, the row is no longer among them, so a pairing cannot be
    // revealed twice.
    SQLite::Statement stmt(db, "SELECT id, ed25519_public, x25519_public, pairing_commitment, "
                               "pairing_nonce FROM linked_devices WHERE confirmed = 0 AND "
                               "confirm_by > ?1 AND pairing_commitment IS NOT NULL AND "
                               "pairing_nonce IS NOT NULL");
    stmt.bind(1, nowOr({}));
    std::optional<PendingPairing> match;
    while (stmt.executeStep()) {
        // The values follow the order of the SELECT and of PendingPairing's fields; all three must
        // agree.
        PendingPairing pending{stmt.getColumn(0).getInt(), blob(stmt.getColumn(1)),
                               blob(stmt.getColumn(2)), blob(stmt.getColumn(3)),
                               blob(stmt.getColumn(4))};
        // Compares each row's key, even after a match, for the same reason as findByKey.
        if (base::sameKey(pending.ed25519, ed25519) && !match)
            match = std::move(pending);
    }
    return match;
}

void LinkedDeviceRepository::settle(SQLite::Database& db, std::int32_t id,
                                    const std::string& checkCode)
{
    // Stores the code and ends the wait for the reveal. The row stays unconfirmed and its deadline
    // still runs: a person has yet to compare the codes.
    SQLite::Statement stmt(db, "UPDATE linked_devices SET check_code = ?1, "
                               "pairing_commitment = NULL, pairing_nonce = NULL WHERE id = ?2");
    stmt.bind(1, checkCode);
    stmt.bind(2, id);
    stmt.exec();
}

LinkedDeviceRepository::Confirmation
LinkedDeviceRepository::confirm(std::int32_t id, std::optional<std::int64_t> now)
{
    // The check and the update share one write, so the row that was checked is the row that gets
    // confirmed.
    return db_.write([id, at = nowOr(now)](SQLite::Database& db) {
        // Yields 0 just for a row that is unconfirmed and has no code, as between awaitReveal()
        // and settle(). A row already confirmed yields 1 even without a code, so confirming it
        // again succeeds.
        SQLite::Statement find(db, std::string("SELECT check_code IS NOT NULL OR confirmed = 1 "
                                               "FROM linked_devices WHERE ") +
                                       kLive + " AND id = ?2");
        find.bind(1, at);
        find.bind(2, id);
        // An expired row counts as not found, even while it is still in the table.
        if (!find.executeStep())
            return Confirmation::notFound;
        if (find.getColumn(0).getInt() == 0)
            return Confirmation::noCheckCode;
        // A device paired for a copy keeps its time: it goes once the copy is served.
        SQLite::Statement stmt(db, "UPDATE linked_devices SET confirmed = 1, confirm_by = CASE "
                                   "WHEN purpose = 'clone' THEN confirm_by END WHERE id = ?");
        // For a link the CASE has no branch that fits and gives NULL, which removes the deadline.
        // The row then stays live through the first half of kLive, and kExpiring no longer matches
        // it.
        stmt.bind(1, id);
        stmt.exec();
        return Confirmation::confirmed;
    });
}

std::size_t LinkedDeviceRepository::dropExpired(std::optional<std::int64_t> now)
{
    // Confirmed links are left alone, however old. Lookups hide the same rows from the same second
    // on, so a late call changes nothing that list() or find() would show.
    return db_.write([at = nowOr(now)](SQLite::Database& db) {
        SQLite::Statement stmt(db, std::string("DELETE FROM linked_devices WHERE ") + kExpiring);
        stmt.bind(1, at);
        // exec() gives the number of rows deleted.
        return static_cast<std::size_t>(stmt.exec());
    });
}

bool LinkedDeviceRepository::remove(std::int32_t id)
{
    // Calls the overload below, which a caller already inside a write can use directly.
    return db_.write([id](SQLite::Database& db) { return remove(db, id); });
}

bool LinkedDeviceRepository::remove(SQLite::Database& db, std::int32_t id)
{
    SQLite::Statement stmt(db, "DELETE FROM linked_devices WHERE id = ?");
    stmt.bind(1, id);
    // False when no row had this id. Deadline and purpose are not looked at, so an expired row or
    // one paired for a copy is removed too.
    return stmt.exec() > 0;
}

void LinkedDeviceRepository::recordSuccess(std::int32_t id,
                                           const std::optional<std::string>& address)
{
    db_.write([&](SQLite::Database& db) {
        SQLite::Statement stmt(db, "UPDATE linked_devices SET last_synced_at = ?1, "
                                   "last_sync_error = NULL, "
                                   "last_address = coalesce(?2, last_address) WHERE id = ?3");
        stmt.bind(1, store::utcNowText());
        // Without an address, coalesce keeps the one already stored, so a success that knows none
        // does not erase the last known one.
        store::bindOptional(stmt, 2, address);
        stmt.bind(3, id);
        stmt.exec();
    });
}

void LinkedDeviceRepository::setProvenAddress(std::int32_t id, const std::string& address)
{
    db_.write([&](SQLite::Database& db) {
        // Changes the address alone; the time and error of the last sync stay as they were.
        SQLite::Statement stmt(db, "UPDATE linked_devices SET last_address = ? WHERE id = ?");
        stmt.bind(1, address);
        stmt.bind(2, id);
        stmt.exec();
    });
}

void LinkedDeviceRepository::recordFailure(std::int32_t id, const std::string& error)
{
    db_.write([&](SQLite::Database& db) {
        // The time of the last success is left in place, so a row can show both when it last
        // worked and what went wrong since. recordSuccess() clears the error.
        SQLite::Statement stmt(db, "UPDATE linked_devices SET last_sync_error = ? WHERE id = ?");
        stmt.bind(1, error);
        stmt.bind(2, id);
        stmt.exec();
    });
}

void LinkedDeviceRepository::touch(SQLite::Database& db, std::int32_t id)
{
    // Moves the time of the last sync within the caller's write, and unlike recordSuccess() leaves
    // the stored error and address alone. An id that is gone changes no row and raises no error.
    SQLite::Statement stmt(db, "UPDATE linked_devices SET last_synced_at = ? WHERE id = ?");
    stmt.bind(1, store::utcNowText());
    stmt.bind(2, id);
    stmt.exec();
}

} // namespace vellumora::core::devices
