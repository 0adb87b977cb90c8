#include "core/store/schema/schema_steps.h"

#include "core/store/schema_sql.h"

namespace vellumora::core::store::schema {

// The libraries this one is connected to, this library's own relay mailbox, and the core's
// stored copies of the peers' catalogues and profiles with their delta cursors.
//
// None of it is catalogue data the user made: peers are connections whose credentials are sealed
// with this installation's key file, and the copies are caches of other libraries' data. No
// watermark or operation log triggers, so a peer's sync does not count as a change of the
// library (backups, device sync).
//
// Relay write tokens are sealed (nonce || ciphertext) with the hub key file beside the database,
// never stored in clear.
std::string networkStep()
{
    return R"SQL(
CREATE TABLE peers (
    id                           INTEGER PRIMARY KEY AUTOINCREMENT,
    name                         TEXT NOT NULL,
    url                          TEXT NOT NULL DEFAULT '',
    status                       TEXT NOT NULL DEFAULT 'active',
    connection_status            TEXT NOT NULL DEFAULT 'connected',
    last_seen                    TEXT,
    library_uuid                 TEXT,
    key_exchange_done            INTEGER NOT NULL DEFAULT 0,
    ed25519_public_key           TEXT,
    x25519_public_key            TEXT,
    relay_url                    TEXT,
    mailbox_id                   TEXT,
    sealed_relay_write_token     BLOB,
    relay_write_token_invalid_at TEXT,
    display_name                 TEXT,
    avatar_config                TEXT,
    auto_approve                 INTEGER NOT NULL DEFAULT 0,
    created_at                   TEXT NOT NULL,
    updated_at                   TEXT NOT NULL
);
CREATE INDEX peers_by_library_uuid ON peers (library_uuid);
CREATE INDEX peers_by_url ON peers (url);

-- This library's mailbox on a relay (at most one). Both tokens sealed; the read token never
-- leaves the core.
CREATE TABLE relay_mailbox (
    id                 INTEGER PRIMARY KEY CHECK (id = 1),
    relay_url          TEXT NOT NULL,
    mailbox_id         TEXT NOT NULL,
    sealed_write_token BLOB NOT NULL,
    sealed_read_token  BLOB NOT NULL,
    created_at         TEXT NOT NULL,
    last_polled_at     TEXT,
    last_message_id    INTEGER NOT NULL DEFAULT 0
);

-- Messages taken from the own mailbox, kept until a handler for their type has dealt with them.
CREATE TABLE relay_inbox (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    mailbox_id      TEXT NOT NULL,
    relay_message_id INTEGER NOT NULL,
    message_type    TEXT,
    body            BLOB NOT NULL,
    received_at     TEXT NOT NULL,
    UNIQUE (mailbox_id, relay_message_id)
);
CREATE INDEX relay_inbox_by_type ON relay_inbox (message_type, id);

-- The stored copy of a peer's catalogue: one row per book of the peer (its own book id), the book
-- in the book JSON form. `position` keeps the peer's order.
CREATE TABLE peer_catalog_books (
    peer_id   INTEGER NOT NULL REFERENCES peers (id) ON DELETE CASCADE,
    book_id   INTEGER NOT NULL,
    position  INTEGER NOT NULL,
    book_json TEXT NOT NULL,
    PRIMARY KEY (peer_id, book_id)
) WITHOUT ROWID;
CREATE INDEX peer_catalog_books_in_order ON peer_catalog_books (peer_id, position);

-- Where the stored copy stands in the peer's change history: the delta cursor it matches (none
-- until a full copy was stored and its cursor recorded).
CREATE TABLE peer_catalog_state (
    peer_id      INTEGER PRIMARY KEY REFERENCES peers (id) ON DELETE CASCADE,
    delta_cursor INTEGER,
    catalog_hash TEXT,
    last_synced  TEXT
);

-- Catalogue changes received from a peer and not yet applied to the stored copy: the operations
-- that take the peer's catalogue from cursor `from_cursor` to `to_cursor`, in order.
CREATE TABLE peer_catalog_deltas (
    peer_id     INTEGER NOT NULL REFERENCES peers (id) ON DELETE CASCADE,
    to_cursor   INTEGER NOT NULL,
    seq         INTEGER NOT NULL,
    from_cursor INTEGER NOT NULL,
    op          TEXT NOT NULL CHECK (op IN ('upsert', 'delete')),
    book_id     INTEGER NOT NULL,
    book_json   TEXT,
    PRIMARY KEY (peer_id, to_cursor, seq)
) WITHOUT ROWID;

-- The stored copy of a peer's public profile (a JSON object of its fields).
CREATE TABLE peer_profiles (
    peer_id      INTEGER PRIMARY KEY REFERENCES peers (id) ON DELETE CASCADE,
    profile_json TEXT NOT NULL,
    updated_at   TEXT NOT NULL
);
)SQL";
}

} // namespace vellumora::core::store::schema
