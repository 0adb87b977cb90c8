#include "core/store/schema/schema_steps.h"

#include "core/store/schema_sql.h"

namespace vellumora::core::store::schema {

// Linked devices are other installations of this library. Each one is known by its Ed25519
// signing key (every sync request it sends is signed with it) and its X25519 key.
//
// Pairing offers keep only a salted hash of their code: the code itself is shown once and never
// stored. An offer ends when it is used or when it expires.
//
// The sync queue has two halves. The outbox holds, per linked device, the operations still to
// send it; a trigger on the operation log fills it inside the writer's own transaction, so every
// change of the user's data reaches every linked device. The inbox holds the operations received
// from linked devices until the user approves or rejects them.
//
// While the operations of one device are applied, device_sync_origin names that device, so the
// log entries they cause are queued for the other devices but not sent back to where they came
// from. The row only ever lives inside the applying transaction.
//
// None of these tables is user data: no watermark or log triggers.
std::string devicesStep()
{
    return R"SQL(
CREATE TABLE linked_devices (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    name            TEXT NOT NULL,
    ed25519_public  BLOB NOT NULL UNIQUE,
    x25519_public   BLOB NOT NULL,
    last_address    TEXT,
    last_sync_error TEXT,
    last_synced_at  TEXT,
    paired_at       TEXT NOT NULL,
    -- The highest id of this device's outbox for us that is already in our inbox.
    received_cursor INTEGER NOT NULL DEFAULT 0,
    -- Whether the library's existing data was queued for this device.
    backfilled      INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE pairing_offers (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    code_salt       BLOB NOT NULL,
    code_hash       BLOB NOT NULL,
    device_name     TEXT NOT NULL,
    library_uuid    TEXT NOT NULL,
    created_at      TEXT NOT NULL,
    expires_at      INTEGER NOT NULL,
    failed_attempts INTEGER NOT NULL DEFAULT 0,
    used_at         TEXT,
    used_by_device  INTEGER REFERENCES linked_devices (id) ON DELETE SET NULL
);
CREATE INDEX pairing_offers_by_expiry ON pairing_offers (expires_at);

CREATE TABLE device_sync_outbox (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    device_id   INTEGER NOT NULL REFERENCES linked_devices (id) ON DELETE CASCADE,
    -- The operation log entry it came from; none for the existing data queued by a backfill.
    log_id      INTEGER,
    entity_type TEXT NOT NULL,
    entity_id   INTEGER NOT NULL,
    operation   TEXT NOT NULL,
    payload     TEXT,
    created_at  TEXT NOT NULL
);
CREATE INDEX device_sync_outbox_by_device ON device_sync_outbox (device_id, id);

CREATE TABLE device_sync_inbox (
    id            INTEGER PRIMARY KEY AUTOINCREMENT,
    device_id     INTEGER REFERENCES linked_devices (id) ON DELETE SET NULL,
    -- The operation's id in the sending device's outbox.
    remote_id     INTEGER NOT NULL,
    entity_type   TEXT NOT NULL,
    entity_id     INTEGER NOT NULL,
    operation     TEXT NOT NULL,
    payload       TEXT,
    source        TEXT NOT NULL,
    created_at    TEXT NOT NULL,
    received_at   TEXT NOT NULL,
    -- Why the last approval could not apply it; it stays for review.
    error_message TEXT
);

CREATE TABLE device_sync_origin (
    id        INTEGER PRIMARY KEY CHECK (id = 1),
    device_id INTEGER NOT NULL
);

CREATE TRIGGER operation_log_to_device_outbox AFTER INSERT ON operation_log
BEGIN
    INSERT INTO device_sync_outbox (device_id, log_id, entity_type, entity_id, operation, payload,
                                    created_at)
    SELECT d.id, NEW.id, NEW.entity_type, NEW.entity_id, NEW.operation, NEW.payload, NEW.created_at
    FROM linked_devices d
    WHERE d.id IS NOT (SELECT device_id FROM device_sync_origin WHERE id = 1);
END;
)SQL";
}

// A device that used one of our pairing offers is kept unconfirmed until the user compared the
// check code on both screens; no sync runs with it before. An unconfirmed device is dropped once
// confirm_by (Unix seconds) has passed. Devices linked before this step count as confirmed.
std::string deviceConfirmationStep()
{
    return R"SQL(
ALTER TABLE linked_devices ADD COLUMN confirmed INTEGER NOT NULL DEFAULT 1;
ALTER TABLE linked_devices ADD COLUMN confirm_by INTEGER;
)SQL";
}

// A pairing is settled by a check code over both installations' keys and two nonces, each fresh
// for that pairing. While a joining device's nonce is not revealed yet, the offering side keeps the
// device's commitment to it and its own nonce; once revealed, the check code that both screens
// show. A device is confirmed only with a check code. Unconfirmed devices of before this step have
// none: they go away by themselves when their time is up.
std::string devicePairingCheckStep()
{
    return R"SQL(
ALTER TABLE linked_devices ADD COLUMN check_code TEXT;
ALTER TABLE linked_devices ADD COLUMN pairing_commitment BLOB;
ALTER TABLE linked_devices ADD COLUMN pairing_nonce BLOB;
)SQL";
}

// A library is copied onto another installation over a pairing of its own: an offer made for a
// copy ("clone") links the other installation for that one copy. Such a device is no linked
// device: it is not listed, never synced with, queues nothing, and goes away once the copy is
// served or its time is up, confirmed or not.
std::string deviceClonePairingStep()
{
    return R"SQL(
ALTER TABLE pairing_offers ADD COLUMN purpose TEXT NOT NULL DEFAULT 'link';
ALTER TABLE linked_devices ADD COLUMN purpose TEXT NOT NULL DEFAULT 'link';
DROP TRIGGER operation_log_to_device_outbox;
CREATE TRIGGER operation_log_to_device_outbox AFTER INSERT ON operation_log
BEGIN
    INSERT INTO device_sync_outbox (device_id, log_id, entity_type, entity_id, operation, payload,
                                    created_at)
    SELECT d.id, NEW.id, NEW.entity_type, NEW.entity_id, NEW.operation, NEW.payload, NEW.created_at
    FROM linked_devices d
    WHERE d.purpose = 'link'
      AND d.id IS NOT (SELECT device_id FROM device_sync_origin WHERE id = 1);
END;
)SQL";
}

// A library that changed under its links (a restore, a merge restore, a rollback, a reset) is
// brought level with each linked device again: level_pending says why until the next sync told
// the device, which then sends its whole library again and is sent this one's; the link's
// numbers only ever move forward. levelled_after, levelled_side ("here": this library changed,
// "there": the device's did) and levelled_at tell the user of the last time it was done.
std::string deviceLinkLevelStep()
{
    return R"SQL(
ALTER TABLE linked_devices ADD COLUMN level_pending TEXT;
ALTER TABLE linked_devices ADD COLUMN levelled_after TEXT;
ALTER TABLE linked_devices ADD COLUMN levelled_side TEXT;
ALTER TABLE linked_devices ADD COLUMN levelled_at TEXT;
)SQL";
}

// A device of a build from before the level exchange ignores it: the link stays marked, and
// level_unanswered_at says when the device last synced without taking part, so that both the
// page and the sync say the device must be updated for the two to be brought level.
std::string deviceLevelUnansweredStep()
{
    return "ALTER TABLE linked_devices ADD COLUMN level_unanswered_at TEXT;";
}

} // namespace vellumora::core::store::schema
