// What the library records of its links with other devices and other libraries only moves
// forward: a restore, a rollback and a reset keep what was received from each device and the
// numbering of what was sent it, and mark each link to be brought level at its next sync.

#include "backup/backup_fixture.h"

#include "protocol/calls/system_calls.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>

using namespace vellumora;
namespace fs = std::filesystem;

namespace {

class LinksThroughRestores : public vellumora::testing::BackupFixture
{
protected:
    // A second connection to the library the core has open, as a linked device's syncs would
    // have left it.
    void sql(const std::string& statements)
    {
        SQLite::Database db(dbPath().string(), SQLite::OPEN_READWRITE);
        db.exec("PRAGMA busy_timeout = 5000");
        db.exec(statements);
    }
    std::string value(const std::string& query)
    {
        SQLite::Database db(dbPath().string(), SQLite::OPEN_READONLY);
        db.exec("PRAGMA busy_timeout = 5000");
        SQLite::Statement select(db, query);
        if (!select.executeStep() || select.getColumn(0).isNull())
            return "null";
        return select.getColumn(0).getString();
    }
    // The device has received the library's queue up to `sent`; the library holds the device's
    // up to `received`.
    void linkAt(std::int64_t sent, std::int64_t received)
    {
        sql("UPDATE linked_devices SET received_cursor = " + std::to_string(received) +
            ", backfilled = 1, level_pending = NULL; "
            "INSERT INTO device_sync_outbox (id, device_id, entity_type, entity_id, operation, "
            "created_at) VALUES (" +
            std::to_string(sent) +
            ", 1, 'book', 1, 'INSERT', 't'); "
            "DELETE FROM device_sync_outbox;");
    }
    // The next number the library gives an operation for the device.
    std::int64_t nextNumber()
    {
        createBook("Numbered " + std::to_string(++made_));
        return std::stoll(value("SELECT max(id) FROM device_sync_outbox"));
    }

    int made_ = 0;
};

TEST_F(LinksThroughRestores, NoneOfThemRewindsTheLinkAndEachMarksItForLevelling)
{
    sql("INSERT INTO linked_devices (name, ed25519_public, x25519_public, paired_at, confirmed) "
        "VALUES ('Office PC', randomblob(32), randomblob(32), 't', 1)");
    createBook("Dune");
    linkAt(10, 5);
    backup(archivePath());
    // Syncs after the archive move the link on, and make two shelves one.
    linkAt(100, 40);
    sql("INSERT INTO device_sync_matched (uid, same_as) VALUES ('bb', 'aa')");

    restore(archivePath(), "replace");
    EXPECT_EQ(value("SELECT received_cursor FROM linked_devices"), "40");
    EXPECT_EQ(value("SELECT same_as FROM device_sync_matched WHERE uid = 'bb'"), "aa");
    EXPECT_EQ(value("SELECT level_pending FROM linked_devices"), "restore");
    EXPECT_EQ(value("SELECT backfilled FROM linked_devices"), "0");
    EXPECT_GT(nextNumber(), 100);

    linkAt(200, 70);
    restore(archivePath(), "merge");
    EXPECT_EQ(value("SELECT received_cursor FROM linked_devices"), "70");
    EXPECT_EQ(value("SELECT level_pending FROM linked_devices"), "merge");
    EXPECT_GT(nextNumber(), 200);

    // The point the replace made holds the link as it was then (cursor 40, numbers up to 100).
    linkAt(300, 90);
    const auto points = core.call<protocol::ListAvailableRollbacksFfi>(dbPath().string());
    ASSERT_FALSE(points.empty());
    core.call<protocol::RestoreFromRollbackFfi>(points.back().path, dbPath().string());
    EXPECT_EQ(value("SELECT received_cursor FROM linked_devices"), "90");
    EXPECT_EQ(value("SELECT level_pending FROM linked_devices"), "rollback");
    EXPECT_GT(nextNumber(), 300);

    linkAt(400, 95);
    createBook("Not sent yet");
    core.call<protocol::ResetApp>();
    EXPECT_EQ(value("SELECT count(*) FROM books"), "0");
    EXPECT_EQ(value("SELECT received_cursor FROM linked_devices"), "95");
    EXPECT_EQ(value("SELECT level_pending FROM linked_devices"), "reset");
    EXPECT_EQ(value("SELECT count(*) FROM device_sync_outbox"), "0")
        << "nothing of the wiped library (nor its deletes) goes to the device";
    EXPECT_GT(nextNumber(), 400);
}

TEST_F(LinksThroughRestores, AnArchiveOfAnotherIdentityKeepsTheLinksPairedWithIt)
{
    // The archive's library had its own identity and a device paired with it; the live one has
    // another identity and another device.
    sql("INSERT INTO linked_devices (name, ed25519_public, x25519_public, paired_at, confirmed) "
        "VALUES ('Archive Tablet', randomblob(32), randomblob(32), 't', 1); "
        "INSERT INTO identities (library_uuid, format, ed25519_public, x25519_public, nonce, "
        "sealed_secrets, created_at) VALUES ('archived', 1, randomblob(32), randomblob(32), "
        "randomblob(24), randomblob(64), 't')");
    backup(archivePath());
    sql("DELETE FROM linked_devices; DELETE FROM identities; "
        "INSERT INTO linked_devices (name, ed25519_public, x25519_public, paired_at, confirmed) "
        "VALUES ('Live Phone', randomblob(32), randomblob(32), 't', 1); "
        "INSERT INTO identities (library_uuid, format, ed25519_public, x25519_public, nonce, "
        "sealed_secrets, created_at) VALUES ('live', 1, randomblob(32), randomblob(32), "
        "randomblob(24), randomblob(64), 't')");

    restore(archivePath(), "replace");
    EXPECT_EQ(value("SELECT group_concat(name) FROM linked_devices"), "Live Phone")
        << "the identity stays, and with it the links made with it";

    sql("UPDATE linked_devices SET name = 'Renamed Phone'; "
        "DELETE FROM identities; INSERT INTO identities (library_uuid, format, ed25519_public, "
        "x25519_public, nonce, sealed_secrets, created_at) VALUES ('third', 1, randomblob(32), "
        "randomblob(32), randomblob(24), randomblob(64), 't')");
    const auto points = core.call<protocol::ListAvailableRollbacksFfi>(dbPath().string());
    ASSERT_FALSE(points.empty());
    core.call<protocol::RestoreFromRollbackFfi>(points[0].path, dbPath().string());
    EXPECT_EQ(value("SELECT group_concat(name) FROM linked_devices"), "Live Phone")
        << "the point's identity is not the library's any more: the links made with it return";
    EXPECT_EQ(value("SELECT level_pending FROM linked_devices"), "rollback");
}

// The relations with connected libraries are carried the same way: a restore of an earlier
// archive keeps the peers as the live library has them, what was exchanged with them since, and
// the catalogue rows they were told of; nothing it numbers afterwards takes a number they know.
TEST_F(LinksThroughRestores, TheLinksWithConnectedLibrariesComeFromTheLiveLibrary)
{
    sql("INSERT INTO libraries (name, created_at, updated_at) SELECT 'Mine', 't', 't' "
        "WHERE NOT EXISTS (SELECT 1 FROM libraries); "
        "INSERT INTO peers (name, url, library_uuid, created_at, updated_at) "
        "VALUES ('Library B', 'http://b', 'uuid-b', 't', 't'); "
        "INSERT INTO books (id, title, shelf_position, created_at, updated_at) VALUES "
        "(1, 'Dune', 1, 't', 't'), (2, 'Kept Back', 2, 't', 't'); "
        "INSERT INTO copies (id, book_id, library_id, status, created_at, updated_at) "
        "SELECT 1, 1, id, 'available', 't', 't' FROM libraries LIMIT 1; "
        // A book B lent to this library before the archive, handed back after it.
        "INSERT INTO copies (id, book_id, library_id, status, lender_peer_id, created_at, "
        "updated_at) SELECT 2, 2, id, 'borrowed', 1, 't', 't' FROM libraries LIMIT 1; "
        "INSERT INTO peer_borrow_requests (direction, peer_id, book_title, status, copy_id, "
        "created_at, updated_at) VALUES ('outgoing', 1, 'Kept Back', 'accepted', 2, 't', 't'); "
        "INSERT INTO peer_loan_offers (peer_id, book_title, status, created_at, updated_at) "
        "VALUES (1, 'Old Offer', 'delivered', 't', 't')");
    backup(archivePath());
    const auto journalBefore = std::stoll(value("SELECT seq FROM sqlite_sequence WHERE name = "
                                                "'catalog_journal'"));

    // Since: B's key is pinned and trusted, Dune is lent to B, B lent Emma to this library, the
    // borrowed book went back, an offer waits in the outbox.
    sql("UPDATE peers SET key_exchange_done = 1, ed25519_public_key = 'kb', auto_approve = 1; "
        "INSERT INTO contacts (id, contact_type, name, created_at, updated_at) "
        "VALUES (7, 'library', 'Library B', 't', 't'); "
        "INSERT INTO loans (id, copy_id, contact_id, loan_date, due_date, created_at, updated_at) "
        "VALUES (5, 1, 7, '2024-01-01', '2024-01-22', 't', 't'); "
        "UPDATE copies SET status = 'loaned' WHERE id = 1; "
        "INSERT INTO peer_borrow_requests (direction, peer_id, remote_id, book_title, status, "
        "loan_id, created_at, updated_at) VALUES ('incoming', 1, 9, 'Dune', 'accepted', 5, 't', "
        "'t'); "
        "INSERT INTO books (id, title, shelf_position, created_at, updated_at) "
        "VALUES (3, 'Emma', 3, 't', 't'); "
        "INSERT INTO copies (id, book_id, library_id, status, lender_peer_id, created_at, "
        "updated_at) SELECT 3, 3, id, 'borrowed', 1, 't', 't' FROM libraries LIMIT 1; "
        "INSERT INTO peer_borrow_requests (direction, peer_id, book_title, status, copy_id, "
        "created_at, updated_at) VALUES ('outgoing', 1, 'Emma', 'accepted', 3, 't', 't'); "
        "DELETE FROM copies WHERE id = 2; "
        "UPDATE peer_borrow_requests SET status = 'returned' WHERE book_title = 'Kept Back'; "
        "INSERT INTO peer_loan_offers (peer_id, book_title, copy_id, status, created_at, "
        "updated_at) VALUES (1, 'New Offer', 1, 'pending', 't', 't'); "
        "INSERT INTO peer_loan_outbox (peer_id, message, next_attempt_at, created_at) "
        "VALUES (1, '{\"kind\":\"loan_offer\",\"offer_id\":2}', 't', 't'); "
        "INSERT INTO relay_mailbox (id, relay_url, mailbox_id, sealed_write_token, "
        "sealed_read_token, created_at, last_message_id) VALUES (1, 'https://hub', 'box', x'01', "
        "x'02', 't', 42)");
    const auto journalLive = std::stoll(value("SELECT seq FROM sqlite_sequence WHERE name = "
                                              "'catalog_journal'"));
    ASSERT_GT(journalLive, journalBefore);

    restore(archivePath(), "replace");
    EXPECT_EQ(value("SELECT key_exchange_done || ed25519_public_key || auto_approve FROM peers"),
              "1kb1")
        << "the peer keeps its pinned key and its trust";
    EXPECT_EQ(value("SELECT group_concat(book_title || ':' || status, ' ') FROM (SELECT * FROM "
                    "peer_borrow_requests ORDER BY id)"),
              "Kept Back:returned Dune:accepted Emma:accepted");
    // The catalogue holds what B was told: Dune lent to it, Emma borrowed from it, the book
    // handed back gone.
    EXPECT_EQ(value("SELECT c.status || ' ' || l.status || ' ' || k.name FROM copies c JOIN "
                    "loans l ON l.copy_id = c.id JOIN contacts k ON k.id = l.contact_id "
                    "WHERE c.id = 1"),
              "loaned active Library B");
    EXPECT_EQ(value("SELECT b.title || ' ' || c.status FROM copies c JOIN books b ON "
                    "b.id = c.book_id WHERE c.id = 3"),
              "Emma borrowed");
    EXPECT_EQ(value("SELECT count(*) FROM copies WHERE id = 2"), "0");
    EXPECT_EQ(value("SELECT group_concat(book_title) FROM peer_loan_offers"),
              "Old Offer,New Offer");
    EXPECT_EQ(value("SELECT count(*) FROM peer_loan_outbox"), "1") << "the offer still waits";
    EXPECT_EQ(value("SELECT last_message_id FROM relay_mailbox"), "42");

    // Nothing numbered from here on reuses a number B knows, and B, at whatever catalogue
    // cursor it was, fetches the whole catalogue again.
    EXPECT_EQ(value("SELECT seq FROM sqlite_sequence WHERE name = 'peer_loan_offers'"), "2");
    EXPECT_EQ(value("SELECT seq FROM sqlite_sequence WHERE name = 'peer_borrow_requests'"), "3");
    EXPECT_GT(std::stoll(value("SELECT min(cursor) FROM catalog_journal")), journalLive + 1);

    // A rollback to the point the restore left goes the same way.
    sql("UPDATE peers SET name = 'Library B, renamed'; "
        "INSERT INTO peer_loan_offers (peer_id, book_title, status, created_at, updated_at) "
        "VALUES (1, 'After Restore', 'delivered', 't', 't')");
    const auto points = core.call<protocol::ListAvailableRollbacksFfi>(dbPath().string());
    ASSERT_FALSE(points.empty());
    core.call<protocol::RestoreFromRollbackFfi>(points[0].path, dbPath().string());
    EXPECT_EQ(value("SELECT name FROM peers"), "Library B, renamed");
    EXPECT_EQ(value("SELECT seq FROM sqlite_sequence WHERE name = 'peer_loan_offers'"), "3");
}

} // namespace
