// The "level" member of a sync exchange: a link whose library changed under it moves its queue
// past what the other device has seen, and a device told that the other's library changed sends
// its whole library again.

#include "devices/received_operations.h"

#include "core/base/core_error.h"
#include "core/devices/sync/link_level.h"
#include "core/devices/sync/sync_exchange.h"
#include "support/core_fixture.h"

#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::core::devices;
using namespace vellumora::testing;
using ::testing::ElementsAre;
using LevelJson = LinkLevel::Json;

namespace {

// Runs one link's queue through a change of library on either side, against a real database file.
// The tests set the link's state and queue by SQL, hand a level to `take` or run a whole exchange,
// then read the tables back as text. Taking a level needs a write, since it can renumber or fill
// the queue and alters the link's row, while offering one only reads. The SQL names device 1 and
// updates linked_devices without a WHERE, so it relies on the fixture's single link.
class LinkLevelling : public ::testing::Test
{
protected:
    std::vector<std::string> column(const std::string& sql)
    {
        return db->read([&](SQLite::Database& connection) {
            SQLite::Statement stmt(connection, sql);
            std::vector<std::string> values;
            // A NULL becomes the text "null", so it stays distinct from an empty string in the
            // expected lists.
            while (stmt.executeStep())
                values.push_back(stmt.getColumn(0).isNull() ? "null"
                                                            : stmt.getColumn(0).getString());
            return values;
        });
    }
    void sql(const std::string& statements)
    {
        db->write([&](SQLite::Database& connection) { connection.exec(statements); });
    }
    // What `LinkLevel::take` throws must come out through the write, as the malformed cases expect
    // it here.
    void take(const LevelJson& level)
    {
        db->write(
            [&](SQLite::Database& connection) { LinkLevel::take(connection, device, level); });
    }
    LevelJson offer()
    {
        return db->read(
            [&](SQLite::Database& connection) { return LinkLevel::offer(connection, device); });
    }

    // Members are initialised in this order: the database opens inside the directory, and the link
    // is then written to the database.
    TempDir dir;
    std::shared_ptr<core::store::Database> db =
        core::store::Database::open(dir.path() / "vellumora.db");
    std::int32_t device = linkedDevice(*db, "Laptop", 1);
};

TEST_F(LinkLevelling, AChangedLibraryNumbersItsQueuePastWhatTheDeviceHasSeen)
{
    // Restored from an archive whose numbering is behind: three operations wait, numbered 1 to 3,
    // and the device has seen up to 50.
    sql("UPDATE linked_devices SET backfilled = 1, received_cursor = 7; "
        "INSERT INTO device_sync_outbox (device_id, entity_type, entity_id, operation, created_at) "
        "VALUES (1, 'book', 11, 'INSERT', 't'), (1, 'book', 12, 'UPDATE', 't'), "
        "(1, 'book', 13, 'DELETE', 't')");
    sql("UPDATE linked_devices SET level_pending = 'restore'");
    // The pending word goes out as "changed", and received_cursor, here 7, as "seen".
    EXPECT_EQ(offer(), (LevelJson{{"changed", "restore"}, {"seen", 7}}));

    take(LevelJson{{"changed", nullptr}, {"seen", 50}});
    // Each row yields 1 if its number is past 50, so three ones show both that no operation was
    // lost and that each was renumbered.
    EXPECT_THAT(column("SELECT id > 50 FROM device_sync_outbox ORDER BY id"),
                ElementsAre("1", "1", "1"));
    EXPECT_THAT(column("SELECT entity_id || operation FROM device_sync_outbox ORDER BY id"),
                ElementsAre("11INSERT", "12UPDATE", "13DELETE"))
        << "in their order";
    // The mark is NULL once the level is taken, and NULL joined with || would make the whole text
    // NULL, hence the coalesce. The reason stays in levelled_after, with "here" as the side that
    // changed.
    EXPECT_THAT(column("SELECT coalesce(level_pending, '-') || ' ' || levelled_after || ' ' || "
                       "levelled_side FROM linked_devices"),
                ElementsAre("- restore here"));
    EXPECT_EQ(offer(), (LevelJson{{"changed", nullptr}, {"seen", 7}}));

    // Level now: an acknowledgement drops what it covers again.
    sql("INSERT INTO device_sync_outbox (device_id, entity_type, entity_id, operation, "
        "created_at) VALUES (1, 'book', 14, 'INSERT', 't')");
    // The three moved operations hold 51 to 53, so acknowledging 53 covers exactly those and
    // leaves the one queued after them.
    SyncQueue(*db).acknowledged(device, 53);
    EXPECT_THAT(column("SELECT entity_id FROM device_sync_outbox ORDER BY id"), ElementsAre("14"));
}

TEST_F(LinkLevelling, BeforeItIsToldAPullsAcknowledgementMovesTheQueueInsteadOfDroppingIt)
{
    sql("UPDATE linked_devices SET backfilled = 1, level_pending = 'rollback'; "
        "INSERT INTO device_sync_outbox (device_id, entity_type, entity_id, operation, created_at) "
        "VALUES (1, 'book', 11, 'INSERT', 't')");
    // The waiting operation has a number below 30, so an ordinary acknowledgement would drop it
    // although the device never received it. While the mark stands it is renumbered past 30
    // instead.
    SyncQueue(*db).acknowledged(device, 30);
    EXPECT_THAT(column("SELECT entity_id FROM device_sync_outbox WHERE id > 30"),
                ElementsAre("11"));
    EXPECT_THAT(column("SELECT level_pending FROM linked_devices"), ElementsAre("rollback"))
        << "the device is still to be told";
}

TEST_F(LinkLevelling, ADeviceThatSyncsWithoutTheLevelLeavesTheLinkMarkedAndIsNotSentAllAgain)
{
    // An older build pulls (it acknowledges up to 30) without a "level" member.
    sql("UPDATE linked_devices SET backfilled = 1, level_pending = 'restore'; "
        "INSERT INTO device_sync_outbox (device_id, entity_type, entity_id, operation, created_at) "
        "VALUES (1, 'book', 11, 'INSERT', 't')");
    // The request carries no "level", and its limit of 10 leaves room for the single queued
    // operation.
    const auto pull = [&](std::int64_t ack) {
        return SyncExchange::answer(*db, device, LevelJson{{"ack", ack}, {"limit", 10}});
    };
    auto answer = pull(30);
    EXPECT_FALSE(answer.contains("level"));
    ASSERT_EQ(answer["operations"].size(), 1u);
    // The new number is read from the answer, because the next pull must acknowledge the number
    // the device was actually given.
    const auto moved = answer["operations"][0]["id"].get<std::int64_t>();
    EXPECT_GT(moved, 30) << "the first acknowledgement moves the queue past it";
    // The mark remains for a later exchange that does carry a level, while level_unanswered_at
    // records that this one went without.
    EXPECT_THAT(column("SELECT level_pending || ' ' || (level_unanswered_at IS NOT NULL) FROM "
                       "linked_devices"),
                ElementsAre("restore 1"));

    // What it took is acknowledged next time: it leaves the queue instead of going again.
    EXPECT_TRUE(pull(moved)["operations"].empty());
    // Were the queue moved at every acknowledgement while the mark stands, this operation would be
    // renumbered and sent again on each pull.
    EXPECT_THAT(column("SELECT count(*) FROM device_sync_outbox"), ElementsAre("0"));

    // An empty first exchange of this build says nothing of the kind; once a device takes part
    // the link is level and the mark goes.
    SyncExchange::answer(*db, device, LevelJson::object());
    // A level with nothing changed on the other side is enough to clear both the mark and
    // level_unanswered_at.
    SyncExchange::answer(*db, device, LevelJson{{"level", {{"changed", nullptr}, {"seen", 0}}}});
    EXPECT_THAT(column("SELECT coalesce(level_pending, '-') || ' ' || "
                       "coalesce(level_unanswered_at, '-') FROM linked_devices"),
                ElementsAre("- -"));
}

TEST_F(LinkLevelling, ADeviceWhoseLibraryChangedIsSentThisWholeLibraryAgain)
{
    // The queue is emptied after the books are added, so whatever it holds later was put there by
    // taking the level.
    sql("INSERT INTO books (title, shelf_position, created_at, updated_at) VALUES "
        "('Dune', 1, 't', 't'), ('Emma', 2, 't', 't'); "
        "UPDATE linked_devices SET backfilled = 1; DELETE FROM device_sync_outbox");
    take(LevelJson{{"changed", "reset"}, {"seen", 0}});
    // The titles come from the queued payloads, which shows that the books are sent with their
    // contents and in order.
    EXPECT_THAT(column("SELECT json_extract(payload, '$.title') FROM device_sync_outbox WHERE "
                       "entity_type = 'book' ORDER BY id"),
                ElementsAre("Dune", "Emma"));
    // The side is "there" because the other device reported the change, where a change of this
    // library gives "here".
    EXPECT_THAT(column("SELECT levelled_after || ' ' || levelled_side FROM linked_devices"),
                ElementsAre("reset there"));
}

TEST_F(LinkLevelling, AMalformedLevelIsRefused)
{
    // In turn: an array instead of an object, an unknown word for the change, a negative "seen",
    // and no "seen" at all.
    for (const auto& level :
         {LevelJson::array(), LevelJson{{"changed", "forgotten"}, {"seen", 0}},
          LevelJson{{"changed", nullptr}, {"seen", -1}}, LevelJson{{"changed", nullptr}}}) {
        EXPECT_THROW(take(level), core::CoreError) << level.dump();
    }
}

} // namespace
