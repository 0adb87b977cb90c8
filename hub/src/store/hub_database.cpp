#include "hub/store/hub_database.h"

#include <SQLiteCpp/Transaction.h>

#include <array>

namespace vellumora::hub {

namespace {

// Numbered migrations: index i takes the schema from version i to i + 1. Append, never edit.
constexpr std::array kMigrations = {
    R"sql(
CREATE TABLE nodes (
    id INTEGER PRIMARY KEY,
    node_id TEXT NOT NULL UNIQUE,
    token_digest BLOB NOT NULL,
    recovery_digest BLOB NOT NULL,
    display_name TEXT NOT NULL,
    description TEXT,
    book_count INTEGER NOT NULL,
    is_listed INTEGER NOT NULL,
    requires_approval INTEGER NOT NULL,
    accept_from TEXT NOT NULL,
    allow_borrowing INTEGER NOT NULL,
    location_country TEXT,
    location_city_id INTEGER,
    x25519_public_key TEXT,
    website TEXT,
    device_model TEXT,
    device_fingerprint TEXT,
    app_version TEXT,
    relay_url TEXT,
    relay_mailbox_id TEXT,
    relay_write_token TEXT,
    avatar_config TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    last_seen_at TEXT NOT NULL
);
CREATE INDEX nodes_listing ON nodes (is_listed, display_name COLLATE NOCASE, node_id);
CREATE INDEX nodes_country ON nodes (is_listed, location_country, display_name COLLATE NOCASE, node_id);
CREATE INDEX nodes_city ON nodes (location_city_id, display_name COLLATE NOCASE, node_id)
    WHERE location_city_id IS NOT NULL;

CREATE VIRTUAL TABLE node_search USING fts5(
    display_name, description,
    content = 'nodes', content_rowid = 'id',
    tokenize = 'unicode61 remove_diacritics 2');
CREATE TRIGGER nodes_search_insert AFTER INSERT ON nodes BEGIN
    INSERT INTO node_search (rowid, display_name, description)
    VALUES (new.id, new.display_name, new.description);
END;
CREATE TRIGGER nodes_search_delete AFTER DELETE ON nodes BEGIN
    INSERT INTO node_search (node_search, rowid, display_name, description)
    VALUES ('delete', old.id, old.display_name, old.description);
END;
CREATE TRIGGER nodes_search_update AFTER UPDATE OF display_name, description ON nodes BEGIN
    INSERT INTO node_search (node_search, rowid, display_name, description)
    VALUES ('delete', old.id, old.display_name, old.description);
    INSERT INTO node_search (rowid, display_name, description)
    VALUES (new.id, new.display_name, new.description);
END;

CREATE TABLE catalog_entries (
    node_ref INTEGER NOT NULL REFERENCES nodes (id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    isbn TEXT NOT NULL,
    title TEXT NOT NULL,
    author TEXT,
    cover_url TEXT,
    added_at TEXT,
    PRIMARY KEY (node_ref, position)
) WITHOUT ROWID;

CREATE TABLE follows (
    id INTEGER PRIMARY KEY,
    follower_ref INTEGER NOT NULL REFERENCES nodes (id) ON DELETE CASCADE,
    followed_ref INTEGER NOT NULL REFERENCES nodes (id) ON DELETE CASCADE,
    status TEXT NOT NULL,
    created_at TEXT NOT NULL,
    resolved_at TEXT,
    encrypted_contact TEXT,
    UNIQUE (follower_ref, followed_ref)
);
CREATE INDEX follows_followed ON follows (followed_ref, status);

CREATE TABLE borrow_requests (
    id INTEGER PRIMARY KEY,
    requester_ref INTEGER NOT NULL REFERENCES nodes (id) ON DELETE CASCADE,
    lender_ref INTEGER NOT NULL REFERENCES nodes (id) ON DELETE CASCADE,
    isbn TEXT NOT NULL,
    book_title TEXT NOT NULL,
    status TEXT NOT NULL,
    created_at TEXT NOT NULL,
    resolved_at TEXT,
    requester_hidden INTEGER NOT NULL DEFAULT 0,
    lender_hidden INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX borrow_requests_requester ON borrow_requests (requester_ref);
CREATE INDEX borrow_requests_lender ON borrow_requests (lender_ref);

CREATE TABLE library_views (
    target_ref INTEGER NOT NULL REFERENCES nodes (id) ON DELETE CASCADE,
    day TEXT NOT NULL,
    viewer_node_id TEXT NOT NULL,
    kind TEXT NOT NULL,
    PRIMARY KEY (target_ref, day, viewer_node_id)
) WITHOUT ROWID;
)sql",
    // 2: relay mailboxes. A mailbox keeps digests of its two tokens: the write token that the
    // owner hands to the libraries allowed to deposit, and the read token that only the owner
    // holds. Messages are opaque bytes kept until the owner acknowledges them or they expire.
    R"sql(
CREATE TABLE relay_mailboxes (
    id INTEGER PRIMARY KEY,
    mailbox_id TEXT NOT NULL UNIQUE,
    write_digest BLOB NOT NULL,
    read_digest BLOB NOT NULL,
    created_at TEXT NOT NULL,
    last_read_at TEXT
);

CREATE TABLE relay_messages (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    mailbox_ref INTEGER NOT NULL REFERENCES relay_mailboxes (id) ON DELETE CASCADE,
    body BLOB NOT NULL,
    size INTEGER NOT NULL,
    received_at TEXT NOT NULL
);
CREATE INDEX relay_messages_by_mailbox ON relay_messages (mailbox_ref, id);
CREATE INDEX relay_messages_by_time ON relay_messages (received_at);
)sql",
    // 3: feedback reports sent from the application (bug reports and feature requests). The
    // report's key shown to the user is derived from its id.
    R"sql(
CREATE TABLE feedback_reports (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    kind TEXT NOT NULL,
    title TEXT NOT NULL,
    description TEXT NOT NULL,
    app_version TEXT,
    os TEXT,
    language TEXT,
    received_at TEXT NOT NULL
);
)sql",
    // 4: invite payloads behind the short codes of invite links.
    R"sql(
CREATE TABLE invite_links (
    id INTEGER PRIMARY KEY,
    code TEXT NOT NULL UNIQUE,
    payload TEXT NOT NULL,
    created_at TEXT NOT NULL
);
)sql",
    // 5: an accepted borrow request is a loan: its due date, and when the book came back.
    R"sql(
ALTER TABLE borrow_requests ADD COLUMN due_date TEXT;
ALTER TABLE borrow_requests ADD COLUMN returned_at TEXT;
)sql",
};

} // namespace

HubDatabase::HubDatabase(const std::string& path)
    : db_(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_FULLMUTEX)
{
    db_.setBusyTimeout(5000);
    db_.exec("PRAGMA journal_mode = WAL");
    db_.exec("PRAGMA synchronous = NORMAL");
    db_.exec("PRAGMA foreign_keys = ON");
    migrate();
}

int HubDatabase::schemaVersion()
{
    return db_.execAndGet("PRAGMA user_version").getInt();
}

void HubDatabase::migrate()
{
    const int current = schemaVersion();
    if (current > static_cast<int>(kMigrations.size()))
        throw std::runtime_error("hub database schema " + std::to_string(current) +
                                 " is newer than this hub understands");
    for (int version = current; version < static_cast<int>(kMigrations.size()); ++version) {
        SQLite::Transaction transaction(db_);
        db_.exec(kMigrations[static_cast<std::size_t>(version)]);
        db_.exec("PRAGMA user_version = " + std::to_string(version + 1));
        transaction.commit();
    }
}

} // namespace vellumora::hub
