// The notification centre through the core's C exports, on a real library file; notifications are
// raised the way other subsystems raise them, through the repository.

#include "support/core_fixture.h"

#include "core/base/core_error.h"
#include "core/core_context.h"
#include "core/store/library/notification_repository.h"
#include "core/store/sql/sql_values.h"
#include "protocol/calls/notification_calls.h"

#include <gmock/gmock.h>

#include <thread>

using namespace vellumora;
using core::store::NewNotification;
using core::store::NotificationRepository;
using protocol::CoreNotification;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Notifications go in through the repository and are read back through the calls, so both sides
// must agree on the same database. The helpers use the context's open database, so they work only
// while the core is initialized.
class NotificationCalls : public vellumora::testing::CoreFixture
{
protected:
    // The event type follows from the category: "loans" gives a loan reminder, any other category
    // a connection request, "discoveries" included. The result is empty when the repository turns
    // the notification down as a repeat of a known key, so tests dereference it only where the key
    // is new or absent.
    std::optional<std::int32_t> raise(const std::string& title, const std::string& category,
                                      std::optional<std::string> dedupeKey = std::nullopt)
    {
        NewNotification n;
        n.eventType = category == "loans" ? "loan_due_reminder" : "connection_request";
        n.category = category;
        n.title = title;
        n.dedupeKey = std::move(dedupeKey);
        return NotificationRepository(*core::CoreContext::instance().database()).add(n);
    }

    // Titles keep the order of the reply, so an ElementsAre on them checks the sorting as well as
    // the content.
    std::vector<std::string> titles(std::optional<std::string> category = std::nullopt,
                                    std::uint64_t offset = 0, std::uint64_t limit = 100)
    {
        std::vector<std::string> out;
        for (const auto& n : core.call<protocol::NotificationsList>(category, offset, limit))
            out.push_back(n.title);
        return out;
    }

    std::int32_t unread()
    {
        return core.call<protocol::NotificationsUnreadCount>(protocol::Unset{});
    }

    // Moves a notification's creation (and reading, when given) into the past.
    void age(std::int32_t id, std::chrono::hours created,
             std::optional<std::chrono::hours> read = {})
    {
        // One instant serves both times, so their distance is exact: created 29 days and read 1
        // day ago are 28 days apart.
        const auto now = std::chrono::system_clock::now();
        core::CoreContext::instance().database()->write([&](SQLite::Database& db) {
            SQLite::Statement update(db, "UPDATE notifications SET created_at = ?1, read_at = ?2 "
                                         "WHERE id = ?3");
            update.bind(1, core::store::utcText(now - created));
            // Both columns are always written. Without `read` the second parameter is bound to
            // NULL, which would turn a notification that had been read back into an unread one.
            if (read)
                update.bind(2, core::store::utcText(now - *read));
            else
                update.bind(2);
            update.bind(3, id);
            update.exec();
        });
    }
};

// Multiples stay in hours, the type age() takes: 29 * kOneDay is 696 hours.
constexpr std::chrono::hours kOneDay{24};

} // namespace

TEST_F(NotificationCalls, ListsNewestFirstByCategoryWithOffsetAndLimit)
{
    EXPECT_THAT(titles(), IsEmpty());
    // Filled by hand because raise() sets neither a body nor an entity, and those fields have to
    // survive the trip too.
    NewNotification full;
    full.eventType = "wishlist_match";
    full.category = "discoveries";
    full.title = "Dune";
    full.body = "Library of Alexandria";
    full.entityType = "peer";
    full.entityId = "7:9780441013593";
    const auto fullId = NotificationRepository(*core::CoreContext::instance().database()).add(full);
    raise("Ada", "connections");
    raise("Emma is due", "loans");
    raise("Grace", "connections");

    EXPECT_THAT(titles(), ElementsAre("Grace", "Emma is due", "Ada", "Dune"));
    EXPECT_THAT(titles("connections"), ElementsAre("Grace", "Ada"));
    EXPECT_THAT(titles("loans"), ElementsAre("Emma is due"));
    EXPECT_THAT(titles("elsewhere"), IsEmpty());
    // The full order is Grace, Emma is due, Ada, Dune; offset 1 skips Grace and limit 2 stops
    // before Dune.
    EXPECT_THAT(titles(std::nullopt, 1, 2), ElementsAre("Emma is due", "Ada"));
    // The largest 64-bit limit must mean "the rest". Adding it to the offset would wrap round to
    // 2, and it doesn't fit SQLite's signed integers either.
    EXPECT_THAT(titles(std::nullopt, 3, ~std::uint64_t{0}), ElementsAre("Dune"));
    // An offset that large is simply past the end: an empty list, not an error or a wrap to the
    // start.
    EXPECT_THAT(titles(std::nullopt, ~std::uint64_t{0}, 100), IsEmpty());

    const auto all = core.call<protocol::NotificationsList>(std::nullopt, 0u, 100u);
    // The list is newest first, so the notification raised first is at the back. The reference
    // points into `all`, which must stay alive and unchanged while it is used.
    const CoreNotification& dune = all.back();
    EXPECT_EQ(dune.id, fullId);
    EXPECT_EQ(dune.eventType, "wishlist_match");
    EXPECT_EQ(dune.category, "discoveries");
    EXPECT_EQ(dune.body, "Library of Alexandria");
    EXPECT_EQ(dune.entityType, "peer");
    EXPECT_EQ(dune.entityId, "7:9780441013593");
    EXPECT_FALSE(dune.readAt.has_value());
    EXPECT_EQ(dune.createdAt.size(), 24u); // 2024-05-01T09:30:00.125Z
    EXPECT_FALSE(all.front().body.has_value());

    // The argument bytes the application sends for "all categories, first 100".
    const auto reply = core.callRaw(protocol::NotificationsList::functionId,
                                    {0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x64, 0, 0, 0, 0, 0, 0, 0});
    // The 17 argument bytes are one for the absent category, eight for offset 0 and eight for
    // limit 0x64 = 100, low byte first. The reply starts with a zero for success, then the record
    // count.
    ASSERT_EQ(reply.at(0), 0);
    EXPECT_EQ(reply.at(1), 4); // four records
}

TEST_F(NotificationCalls, ReadingCountsAndKeepsTheFirstReadTime)
{
    const auto a = *raise("A", "connections");
    const auto b = *raise("B", "loans");
    raise("C", "discoveries");
    EXPECT_EQ(unread(), 3);
    // The same count as raw bytes: a zero for success, then 3 as a 32-bit integer, low byte first.
    EXPECT_EQ(core.callRaw(protocol::NotificationsUnreadCount::functionId, {0x00}),
              (std::vector<std::uint8_t>{0, 3, 0, 0, 0}));

    EXPECT_TRUE(core.call<protocol::NotificationsMarkRead>(a));
    EXPECT_EQ(unread(), 2);
    const auto firstRead =
        core.call<protocol::NotificationsList>(std::string("connections"), 0u, 1u).at(0).readAt;
    ASSERT_TRUE(firstRead.has_value());
    // Stored times have milliseconds, so without this pause a read time written anew could equal
    // the first one and the comparison below would prove nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(core.call<protocol::NotificationsMarkRead>(a)); // already read: still there
    EXPECT_EQ(
        core.call<protocol::NotificationsList>(std::string("connections"), 0u, 1u).at(0).readAt,
        firstRead);
    // An unknown id answers false instead of failing, and leaves the count alone.
    EXPECT_FALSE(core.call<protocol::NotificationsMarkRead>(9999));
    EXPECT_EQ(unread(), 2);

    EXPECT_EQ(core.call<protocol::NotificationsMarkAllRead>(), 2); // only the unread ones
    EXPECT_EQ(unread(), 0);
    EXPECT_EQ(core.call<protocol::NotificationsMarkAllRead>(), 0);
    // This one had been read by the call above, so dismissing it must not push the count below
    // zero.
    EXPECT_TRUE(core.call<protocol::NotificationsDismiss>(b));
    EXPECT_EQ(unread(), 0);
}

TEST_F(NotificationCalls, ARepeatedOrDismissedEventIsNotRaisedAgain)
{
    const auto first = raise("Emma is due", "loans", "loan:4:2024-05-01");
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(raise("Emma is due", "loans", "loan:4:2024-05-01").has_value());
    EXPECT_TRUE(raise("Without key", "loans").has_value());
    EXPECT_TRUE(raise("Without key", "loans").has_value()); // no key: never a repeat
    // The first loan and the two without a key; the refused repeat added nothing.
    EXPECT_EQ(unread(), 3);

    EXPECT_TRUE(core.call<protocol::NotificationsDismiss>(*first));
    EXPECT_FALSE(core.call<protocol::NotificationsDismiss>(*first));
    // Dismissing hides the notification but its key stays known, so the same event can't come
    // back.
    EXPECT_FALSE(raise("Emma is due", "loans", "loan:4:2024-05-01").has_value());
    EXPECT_THAT(titles(), ElementsAre("Without key", "Without key"));

    raise("Ada", "connections", "peer:3:request");
    // Two without a key plus Ada. The loan was dismissed on its own earlier and isn't counted
    // again.
    EXPECT_EQ(core.call<protocol::NotificationsDismissAll>(), 3);
    EXPECT_THAT(titles(), IsEmpty());
    EXPECT_FALSE(raise("Ada", "connections", "peer:3:request").has_value());
    EXPECT_EQ(core.call<protocol::NotificationsDismissAll>(), 0);
}

TEST_F(NotificationCalls, PruneDropsOldReadOnesAndAnythingVeryOld)
{
    // The ages lie on both sides of the limits: a read notification 29 days old stays and one of
    // 31 days goes, while an unread one stays at 100 days and goes at 181.
    const auto readLately = *raise("read 29 days ago", "loans");
    age(readLately, 29 * kOneDay, kOneDay);
    const auto readOld = *raise("read, 31 days old", "loans", "old-read");
    age(readOld, 31 * kOneDay, 30 * kOneDay);
    const auto unreadOld = *raise("unread, 100 days old", "connections");
    age(unreadOld, 100 * kOneDay);
    const auto ancient = *raise("unread, 181 days old", "connections", "ancient");
    age(ancient, 181 * kOneDay);
    raise("new", "discoveries");

    EXPECT_EQ(core.call<protocol::NotificationsPrune>(), 2);
    // Order follows the creation time, which age() rewrote, and not the order of raising.
    EXPECT_THAT(titles(), ElementsAre("new", "read 29 days ago", "unread, 100 days old"));
    EXPECT_EQ(core.call<protocol::NotificationsPrune>(), 0);

    // A pruned event is not raised again while its key is remembered, and may be after that.
    EXPECT_FALSE(raise("again", "loans", "old-read").has_value());
    // The repository's prune takes the current time as an argument, so the test can move the clock
    // 181 days ahead instead of ageing the remembered key.
    NotificationRepository store(*core::CoreContext::instance().database());
    store.prune(std::chrono::system_clock::now() + 181 * kOneDay);
    EXPECT_TRUE(raise("again", "loans", "old-read").has_value());
}

TEST_F(NotificationCalls, OnlyTheThreeCategoriesCanBeRaised)
{
    // raise() reaches the repository directly, so the error arrives as an exception and not as an
    // error reply.
    EXPECT_THROW(raise("Odd", "misc"), core::CoreError);
    EXPECT_THAT(titles(), IsEmpty());
}
