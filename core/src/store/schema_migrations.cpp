#include "core/store/schema_migrations.h"

#include "core/base/core_error.h"
#include "core/store/schema/schema_steps.h"
#include "core/store/schema_sql.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vellumora::core::store {

namespace {

// Each entry is one schema version; never edit a released entry, append a new one. Versions from
// 5 on live in store/schema/, one file each.
//
// User-data tables carry the watermark triggers (schema_sql.h) so that every writer marks the data
// as changed for the automatic backup, and from version 5 on the operation log triggers.
const std::vector<schema::SchemaStep>& migrations()
{
    static const std::vector<schema::SchemaStep> list = {
        // 1: settings, change watermark, books with their shelf subjects, notes, shelves, identity.
        R"SQL(
CREATE TABLE settings (
    key   TEXT PRIMARY KEY,
    value TEXT NOT NULL
) WITHOUT ROWID;

CREATE TABLE user_data_watermark (
    id         INTEGER PRIMARY KEY CHECK (id = 1),
    seq        INTEGER NOT NULL,
    changed_at TEXT
);
INSERT INTO user_data_watermark (id, seq, changed_at) VALUES (1, 0, NULL);

CREATE TABLE books (
    id                         INTEGER PRIMARY KEY AUTOINCREMENT,
    title                      TEXT NOT NULL,
    author                     TEXT,
    isbn                       TEXT,
    summary                    TEXT,
    publisher                  TEXT,
    publication_year           INTEGER,
    cover_url                  TEXT,
    large_cover_url            TEXT,
    reading_status             TEXT,
    shelf_position             INTEGER NOT NULL,
    user_rating                INTEGER,
    subjects                   TEXT,
    created_at                 TEXT NOT NULL,
    updated_at                 TEXT NOT NULL,
    finished_reading_at        TEXT,
    started_reading_at         TEXT,
    owned                      INTEGER NOT NULL DEFAULT 1,
    price                      REAL,
    digital_formats            TEXT,
    private                    INTEGER NOT NULL DEFAULT 0,
    page_count                 INTEGER,
    added_at                   TEXT,
    hub_cover_upload_failed_at TEXT
);
CREATE INDEX books_by_title ON books (title);
CREATE INDEX books_by_position ON books (shelf_position, id);

-- One row per distinct case-folded subject of a book: the index behind the shelf filter and the
-- shelf counts. Derived from books.subjects by the book repository, in the same transaction.
CREATE TABLE book_subjects (
    book_id     INTEGER NOT NULL REFERENCES books (id) ON DELETE CASCADE,
    subject_key TEXT NOT NULL,
    PRIMARY KEY (book_id, subject_key)
) WITHOUT ROWID;
CREATE INDEX book_subjects_by_key ON book_subjects (subject_key, book_id);

CREATE TABLE book_notes (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    book_id    INTEGER NOT NULL REFERENCES books (id) ON DELETE CASCADE,
    content    TEXT NOT NULL,
    page       INTEGER,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX book_notes_by_book ON book_notes (book_id, id);

CREATE TABLE tags (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    name       TEXT NOT NULL,
    name_key   TEXT NOT NULL,
    parent_id  INTEGER REFERENCES tags (id) ON DELETE CASCADE,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE UNIQUE INDEX tags_unique_sibling_name ON tags (ifnull(parent_id, 0), name_key);
CREATE INDEX tags_by_parent ON tags (parent_id);
CREATE INDEX tags_by_name ON tags (name_key);

-- The library's end-to-end identity: public keys in clear, secret keys sealed with the key file
-- that lies beside the database (never in it).
CREATE TABLE identities (
    library_uuid   TEXT PRIMARY KEY,
    format         INTEGER NOT NULL,
    ed25519_public BLOB NOT NULL,
    x25519_public  BLOB NOT NULL,
    nonce          BLOB NOT NULL,
    sealed_secrets BLOB NOT NULL,
    created_at     TEXT NOT NULL
) WITHOUT ROWID;

)SQL" + watermarkTriggers("books") +
            watermarkTriggers("book_notes") + watermarkTriggers("tags"),
        // 2: when the core last asked the outside catalogues for a book's missing cover. Not user
        // data (no watermark triggers): a failed look-up changes nothing the user made.
        R"SQL(
CREATE TABLE cover_lookups (
    book_id      INTEGER PRIMARY KEY REFERENCES books (id) ON DELETE CASCADE,
    attempted_at TEXT NOT NULL
);
CREATE INDEX cover_lookups_by_time ON cover_lookups (attempted_at);
)SQL",
        // 3: this library's registration in the hub directory (at most one). The write token and
        // the recovery code are sealed with the hub key file beside the database, never in clear.
        // Not user data: no watermark triggers.
        R"SQL(
CREATE TABLE hub_registration (
    id                   INTEGER PRIMARY KEY CHECK (id = 1),
    hub_url              TEXT NOT NULL,
    node_id              TEXT NOT NULL,
    is_listed            INTEGER NOT NULL,
    requires_approval    INTEGER NOT NULL,
    accept_from          TEXT NOT NULL,
    allow_borrowing      INTEGER NOT NULL,
    sealed_write_token   BLOB NOT NULL,
    sealed_recovery_code BLOB,
    updated_at           TEXT NOT NULL
);
)SQL",
        // 4: the mini-games: every finished game with its score, the game achievements unlocked,
        // and the network leaderboards as last fetched. Results and achievements are the user's
        // (watermark triggers); the cached boards are not.
        R"SQL(
CREATE TABLE game_scores (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    game         TEXT NOT NULL CHECK (game IN ('hangman', 'memory', 'puzzle')),
    difficulty   TEXT NOT NULL,
    time_seconds REAL NOT NULL,
    errors       INTEGER NOT NULL DEFAULT 0,
    hints_used   INTEGER NOT NULL DEFAULT 0,
    won          INTEGER NOT NULL DEFAULT 1,
    moves        INTEGER NOT NULL DEFAULT 0,
    par_moves    INTEGER NOT NULL DEFAULT 0,
    extra_number INTEGER NOT NULL DEFAULT 0,
    score        REAL NOT NULL,
    played_at    TEXT NOT NULL
);
CREATE INDEX game_scores_by_rank ON game_scores (game, score DESC, id);

CREATE TABLE game_achievements (
    id          TEXT PRIMARY KEY,
    game        TEXT NOT NULL,
    unlocked_at TEXT NOT NULL
) WITHOUT ROWID;

CREATE TABLE game_leaderboard_rows (
    game        TEXT NOT NULL,
    position    INTEGER NOT NULL,
    player_name TEXT NOT NULL,
    score       REAL NOT NULL,
    difficulty  TEXT NOT NULL,
    extra_text  TEXT NOT NULL,
    is_self     INTEGER NOT NULL,
    fetched_at  TEXT NOT NULL,
    PRIMARY KEY (game, position)
) WITHOUT ROWID;
)SQL" + watermarkTriggers("game_scores") +
            watermarkTriggers("game_achievements"),
        schema::operationLogStep(),
        schema::copiesStep(),
        schema::circulationStep(),
        schema::accountStep(),
        schema::networkStep(),
        schema::devicesStep(),
        schema::peerRequestsStep(),
        schema::coverSearchStep(),
        schema::bookLookupStep(),
        schema::catalogJournalStep(),
        schema::deviceConfirmationStep(),
        schema::identityArchiveStep(),
        schema::collectionOrderStep(),
        // The connected library each cached leaderboard row came from (none: this library's own).
        "ALTER TABLE game_leaderboard_rows ADD COLUMN peer_id INTEGER;",
        schema::gameCoverStep(),
        // Views of the own catalogue by connected libraries: one row per peer and UTC day.
        "CREATE TABLE peer_catalogue_views (peer_id INTEGER NOT NULL, day TEXT NOT NULL, "
        "PRIMARY KEY (peer_id, day)) WITHOUT ROWID; "
        "CREATE INDEX peer_catalogue_views_by_day ON peer_catalogue_views (day);",
        schema::peerLoansStep(),
        schema::devicePairingCheckStep(),
        schema::hubLoansStep(),
        schema::deviceClonePairingStep(),
        schema::rowIdentityStep(),
        schema::signedRequestNoncesStep(),
        schema::loanNoticesStep(),
        schema::loanOfferOutcomeStep(),
        schema::deviceLinkLevelStep(),
        schema::matchedRowsStep(),
        schema::deviceLevelUnansweredStep(),
        schema::rejectedRowsStep(),
    };
    return list;
}

int userVersion(SQLite::Database& db)
{
    return db.execAndGet("PRAGMA user_version").getInt();
}

} // namespace

int latestSchemaVersion()
{
    return static_cast<int>(migrations().size());
}

void migrateSchema(SQLite::Database& db)
{
    migrateSchemaTo(db, latestSchemaVersion());
}

void migrateSchemaTo(SQLite::Database& db, int target)
{
    const int current = userVersion(db);
    if (current > latestSchemaVersion())
        throw CoreError("The database was written by a newer version of the application "
                        "(schema_version " +
                        std::to_string(current) + ", this version knows up to " +
                        std::to_string(latestSchemaVersion()) + ")");
    for (int version = current + 1; version <= std::min(target, latestSchemaVersion()); ++version) {
        db.exec("BEGIN IMMEDIATE");
        try {
            const auto& step = migrations()[static_cast<std::size_t>(version - 1)];
            db.exec(step.sql);
            if (step.then)
                step.then(db);
            db.exec("PRAGMA user_version = " + std::to_string(version));
            db.exec("COMMIT");
        } catch (...) {
            db.exec("ROLLBACK");
            throw;
        }
    }
}

} // namespace vellumora::core::store
