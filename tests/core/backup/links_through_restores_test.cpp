// What the library records of its links with other devices only moves forward: a restore, a
// rollback and a reset keep what was received from each device and the numbering of what was
// sent it, and mark each link to be brought level at its next sync.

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

} // namespace
