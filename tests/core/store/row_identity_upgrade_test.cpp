// A library of the schema before rows had identities, as an earlier build left it, upgraded:
// every synced row gets an identity, shared rows of a copied pair the same one, and what waits in
// the sync queue is either placed by identity or held.

#include "core/devices/sync/sync_queue.h"
#include "core/devices/sync/sync_review.h"
#include "core/store/database.h"
#include "core/store/schema_migrations.h"
#include "core/store/sql/log_json.h"
#include "core/store/sql/row_identity.h"
#include "support/core_fixture.h"

#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::core;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The last schema version without row identities.
constexpr int kPreviousSchema = 24;

// Writes a library file of the previous schema holding `rows` (SQL), its triggers run as that
// build ran them.
void writePreviousLibrary(const fs::path& file, const std::string& rows)
{
    SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("PRAGMA foreign_keys = ON");
    store::addLogJsonObject(db.getHandle());
    store::migrateSchemaTo(db, kPreviousSchema);
    ASSERT_EQ(db.execAndGet("PRAGMA user_version").getInt(), kPreviousSchema);
    db.exec("BEGIN");
    db.exec(rows);
    db.exec("COMMIT");
}

std::string column(store::Database& db, const std::string& sql)
{
    return db.read([&](SQLite::Database& c) {
        SQLite::Statement stmt(c, sql);
        std::string rows;
        while (stmt.executeStep())
            rows += (rows.empty() ? "" : ";") + stmt.getColumn(0).getString();
        return rows;
    });
}

// A library with a book with its copy on loan, a note, a shelf, a collection holding the book and
// a linked device: one operation of the device waits for review, two of ours to be sent.
constexpr const char* kLibrary = R"SQL(
INSERT INTO linked_devices (name, ed25519_public, x25519_public, paired_at, backfilled)
    VALUES ('Laptop', X'01', X'02', 'p', 1);
INSERT INTO books (id, title, shelf_position, created_at, updated_at) VALUES
    (1, 'Dune', 1, '2023-01-01T10:00:00.000Z', 'u'), (2, 'Emma', 2, '2023-01-02T10:00:00.000Z', 'u'),
    (3, 'Walden', 3, '2023-01-02T10:00:00.000Z', 'u');
INSERT INTO book_notes (book_id, content, created_at, updated_at) VALUES (1, 'Spice', 'n', 'n');
INSERT INTO tags (name, name_key, created_at, updated_at) VALUES ('Fiction', 'fiction', 's', 's');
INSERT INTO contacts (contact_type, name, is_active, created_at, updated_at)
    VALUES ('borrower', 'Ana', 1, 'k', 'k');
INSERT INTO copies (book_id, library_id, created_at, updated_at) VALUES (1, 1, 'c', 'c');
INSERT INTO loans (copy_id, contact_id, loan_date, due_date, created_at, updated_at)
    VALUES (1, 1, 'd', 'e', 'l', 'l');
INSERT INTO collections (id, name, created_at, updated_at) VALUES ('sea', 'Sea', 'x', 'x');
INSERT INTO collection_books (collection_id, book_id, added_at) VALUES ('sea', 1, 'x');
UPDATE books SET title = 'Dune Messiah' WHERE id = 1;
INSERT INTO device_sync_inbox (device_id, remote_id, entity_type, entity_id, operation, payload,
    source, created_at, received_at)
    VALUES (1, 7, 'book', 1, 'UPDATE', '{"id":1,"title":"Not mine"}', 'device:Laptop', 'r', 'r');
)SQL";

} // namespace

TEST(RowIdentityUpgrade, ALibraryOfThePreviousSchemaGetsIdentitiesAndChangesNothingElse)
{
    vellumora::testing::TempDir dir;
    const auto file = dir.path() / "vellumora.db";
    writePreviousLibrary(file, kLibrary);
    std::string before;
    {
        SQLite::Database old(file.string());
        before = old.execAndGet("SELECT group_concat(id || title, ',') FROM books").getString() +
                 old.execAndGet("SELECT count(*) FROM operation_log").getString() +
                 old.execAndGet("SELECT seq FROM user_data_watermark").getString();
    }

    auto db = store::Database::open(file);
    // Nothing logged, journaled or marked as changed: the upgrade is no change of the user's.
    EXPECT_EQ(column(*db, "SELECT group_concat(id || title, ',') FROM books") +
                  column(*db, "SELECT count(*) FROM operation_log") +
                  column(*db, "SELECT seq FROM user_data_watermark"),
              before);
    for (const char* table :
         {"books", "book_notes", "tags", "copies", "collection_books", "contacts", "loans"}) {
        const auto uids = column(*db, std::string("SELECT uid FROM ") + table);
        EXPECT_FALSE(uids.empty()) << table;
        for (std::size_t at = 0; at < uids.size(); at += 33)
            EXPECT_TRUE(store::isRowIdentity(uids.substr(at, 32))) << table << ": " << uids;
    }
    // Two books made at the same instant still get identities of their own.
    EXPECT_EQ(column(*db, "SELECT count(DISTINCT uid) FROM books"), "3");
    EXPECT_EQ(column(*db, "SELECT uid FROM books WHERE id = 1"),
              store::derivedRowIdentity("book", "2023-01-01T10:00:00.000Z", 0));

    // What waited to be sent goes with the identities of its row and of the rows it names.
    const auto outgoing = devices::SyncQueue(*db).outgoing(1, 100);
    ASSERT_FALSE(outgoing.empty());
    for (const auto& op : outgoing) {
        const auto payload = Json::parse(*op.payload);
        EXPECT_TRUE(payload.contains("_uid")) << op.entityType;
        if (op.entityType == "loan") {
            EXPECT_EQ(payload["_ref_contact_id"], column(*db, "SELECT uid FROM contacts"));
        }
        if (op.entityType == "collection") {
            EXPECT_EQ(payload["_uid"], "sea");
        }
    }
    // What waited for review cannot be placed: it is held for the user, never applied by number.
    const auto pending = devices::SyncQueue(*db).pendingReview();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_FALSE(pending[0].entityUid.has_value());
    const auto review = Json::parse(pending[0].review);
    EXPECT_EQ(review["state"], "held");
    EXPECT_EQ(review["reason"]["code"], "before_identities");
    EXPECT_EQ(devices::SyncReview(*db).approveAll(), 0u);
    EXPECT_EQ(column(*db, "SELECT title FROM books WHERE id = 1"), "Dune Messiah");
    // The device is sent the library again, which its rows there take as no change.
    EXPECT_EQ(column(*db, "SELECT backfilled FROM linked_devices"), "0");

    // Rows made from now on get random identities; the log carries them, an update the row before.
    db->write([](SQLite::Database& c) {
        c.exec("INSERT INTO books (title, shelf_position, created_at, updated_at) VALUES "
               "('Ulysses', 4, '2023-01-01T10:00:00.000Z', 'u')");
        c.exec("UPDATE books SET title = 'Emma.' WHERE id = 2");
    });
    const auto ulysses = column(*db, "SELECT uid FROM books WHERE title = 'Ulysses'");
    EXPECT_TRUE(store::isRowIdentity(ulysses));
    EXPECT_NE(ulysses, store::derivedRowIdentity("book", "2023-01-01T10:00:00.000Z", 1));
    const auto update = Json::parse(column(
        *db,
        "SELECT payload FROM operation_log WHERE operation = 'UPDATE' ORDER BY id DESC LIMIT 1"));
    EXPECT_EQ(update["_uid"], column(*db, "SELECT uid FROM books WHERE id = 2"));
    EXPECT_EQ(update["_before"]["title"], "Emma");
    // An identity is never given twice.
    EXPECT_THROW(db->write([&](SQLite::Database& c) {
        c.exec("UPDATE books SET uid = '" + ulysses + "' WHERE id = 1");
    }),
                 std::exception);
}

TEST(RowIdentityUpgrade, ACopiedPairKeepsItsSharedRowsAsTheSameRows)
{
    // The office made Dune and Emma; the laptop received them under other numbers with their
    // creation times, and made its own Walden under number 1.
    vellumora::testing::TempDir dir;
    writePreviousLibrary(dir.path() / "office.db", R"SQL(
INSERT INTO books (id, title, shelf_position, created_at, updated_at) VALUES
    (1, 'Dune', 1, 't1', 'u'), (2, 'Emma', 2, 't2', 'u');
INSERT INTO linked_devices (name, ed25519_public, x25519_public, paired_at, backfilled)
    VALUES ('Laptop', X'01', X'02', 'p', 1);
)SQL");
    writePreviousLibrary(dir.path() / "laptop.db", R"SQL(
INSERT INTO books (id, title, shelf_position, created_at, updated_at) VALUES
    (1, 'Walden', 1, 't3', 'u'), (5, 'Dune', 2, 't1', 'u'), (3, 'Emma', 3, 't2', 'u');
INSERT INTO linked_devices (name, ed25519_public, x25519_public, paired_at, backfilled)
    VALUES ('Office', X'03', X'04', 'p', 1);
)SQL");
    auto office = store::Database::open(dir.path() / "office.db");
    auto laptop = store::Database::open(dir.path() / "laptop.db");
    for (const char* title : {"Dune", "Emma"})
        EXPECT_EQ(
            column(*office, std::string("SELECT uid FROM books WHERE title = '") + title + "'"),
            column(*laptop, std::string("SELECT uid FROM books WHERE title = '") + title + "'"))
            << title;
    EXPECT_NE(column(*office, "SELECT uid FROM books WHERE id = 1"),
              column(*laptop, "SELECT uid FROM books WHERE id = 1"));

    // They go on syncing: the office's edit of its number 1 reaches the laptop's Dune.
    devices::SyncQueue(*office).dropDelivered(1, 1 << 30);
    office->write(
        [](SQLite::Database& c) { c.exec("UPDATE books SET title = 'Dune!' WHERE id = 1"); });
    devices::SyncQueue laptopQueue(*laptop);
    laptopQueue.receive(1, devices::SyncQueue(*office).outgoing(1, 10));
    EXPECT_EQ(devices::SyncReview(*laptop).approveAll(), 1u);
    EXPECT_EQ(column(*laptop, "SELECT title FROM books ORDER BY id"), "Walden;Emma;Dune!");
}
