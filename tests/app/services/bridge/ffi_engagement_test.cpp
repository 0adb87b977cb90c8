// The gamification and notification methods of the facade: their failure branches with the
// bridge not initialised, then the real core of this build.

#include "ffi_branch_table.h"
#include "src/native/api/core_gamification.h"
#include "src/native/api/core_system.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Covers two groups of facade methods that fail differently before initialisation: the
// gamification calls let the error through and log nothing, while the notification calls log it
// and answer with an empty value. The table states this per method and expectBranchBeforeInit
// checks it. The remaining tests use the real core: books are created and achievements and
// standings read from them, a new library's notifications are queried, and the leaderboard stream
// is opened and cancelled.
const std::vector<BranchCase>& engagementCases()
{
    using F = FfiService;
    // The answers are compared as the text from show(), so an empty list is "list of 0" and a
    // refused change is "false".
    static const std::vector<BranchCase> table = {
        {"checkAchievements", Branch::NoHandler, [](F& f) { return shown(f.checkAchievements()); }},
        {"getGamificationLeaderboard", Branch::NoHandler,
         [](F& f) { return shown(f.getGamificationLeaderboard()); }},
        {"getGamificationStatus", Branch::NoHandler,
         [](F& f) { return shown(f.getGamificationStatus()); }},
        {"updateGamificationConfig", Branch::NoHandler,
         [](F& f) { return shown(f.updateGamificationConfig(12)); }},
        {"notificationsList", Branch::Fallback,
         [](F& f) { return shown(f.notificationsList("loans")); }, "list of 0"},
        {"notificationsUnreadCount", Branch::Fallback,
         [](F& f) { return shown(f.notificationsUnreadCount()); }, "0"},
        {"notificationsMarkRead", Branch::Fallback,
         [](F& f) { return shown(f.notificationsMarkRead(1)); }, "false"},
        {"notificationsMarkAllRead", Branch::Fallback,
         [](F& f) { return shown(f.notificationsMarkAllRead()); }, "0"},
        {"notificationsDismiss", Branch::Fallback,
         [](F& f) { return shown(f.notificationsDismiss(1)); }, "false"},
        {"notificationsDismissAll", Branch::Fallback,
         [](F& f) { return shown(f.notificationsDismissAll()); }, "0"},
        {"notificationsPrune", Branch::Fallback, [](F& f) { return shown(f.notificationsPrune()); },
         "0"},
    };
    return table;
}

// Owned and read at once, so one such book counts both for the reader and for the collector in the
// status.
protocol::CoreBook readBook(const std::string& title)
{
    protocol::CoreBook b;
    b.title = title;
    b.owned = true;
    b.readingStatus = "read";
    return b;
}

} // namespace

TEST_F(FfiUninitialisedTest, EachGamificationAndNotificationMethodTakesItsBranch)
{
    for (const BranchCase& c : engagementCases())
        expectBranchBeforeInit(c, ffi, log);
    // The subscription is not a task, so the error comes straight from the call and not from
    // awaiting it.
    EXPECT_THROW(native::subscribeLeaderboardChanges(), native::NativeStateError);
}

TEST_F(FfiCoreTest, GamificationThroughTheCore)
{
    for (int i = 0; i < 5; ++i)
        awaitTask(ffi.createBook(readBook("Volume " + std::to_string(i))));
    // The goal is set below the five books read, which shows that the progress is not capped: it
    // reads 5 against a goal of 4.
    awaitTask(ffi.updateGamificationConfig(4));

    const auto status = awaitTask(ffi.getGamificationStatus());
    EXPECT_EQ(status.reader.current, 5);
    EXPECT_EQ(status.reader.level, 1);
    EXPECT_EQ(status.collector.current, 5);
    EXPECT_EQ(status.config.readingGoalYearly, 4);
    EXPECT_EQ(status.config.readingGoalProgress, 5);

    const QStringList unlocked = awaitTask(ffi.checkAchievements());
    EXPECT_TRUE(unlocked.contains("reader_level_1")) << unlocked.join(", ").toStdString();
    // An achievement is reported only by the call that unlocks it. The status still lists it
    // afterwards, which the next check compares by number.
    EXPECT_TRUE(awaitTask(ffi.checkAchievements()).isEmpty());
    EXPECT_EQ(awaitTask(ffi.getGamificationStatus()).recentAchievements.size(),
              static_cast<std::size_t>(unlocked.size()));

    // The name is set before the refresh, and the board is read after it, so that the library's
    // own row carries the new name.
    awaitTask(native::updateLibraryNameFfi("Moulin des Livres"));
    awaitTask(native::refreshAllLeaderboards(true));
    const auto board = awaitTask(ffi.getGamificationLeaderboard());
    // One row is expected, the library itself, since no other library is connected. The size must
    // hold before the first row is read.
    ASSERT_EQ(board.reader.size(), 1u);
    EXPECT_EQ(board.reader[0].libraryName, "Moulin des Livres");
    EXPECT_TRUE(board.reader[0].isSelf);
    EXPECT_FALSE(board.reader[0].peerId.has_value());

    // A refusal of the core reaches the caller as its text, and nothing is logged.
    try {
        awaitTask(ffi.updateGamificationConfig(-1));
        ADD_FAILURE() << "a negative goal was accepted";
    } catch (const std::exception& e) {
        // Looks for one word only, so the core may reword the rest of its message.
        EXPECT_NE(std::string(e.what()).find("negative"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(log.startingWith("FFI ").isEmpty());
}

TEST_F(FfiCoreTest, NotificationsThroughTheCore)
{
    // A new library has none; every call makes its round trip and answers without a failure.
    EXPECT_TRUE(awaitTask(ffi.notificationsList()).empty());
    EXPECT_TRUE(awaitTask(ffi.notificationsList("loans")).empty());
    EXPECT_EQ(awaitTask(ffi.notificationsUnreadCount()), 0);
    EXPECT_FALSE(awaitTask(ffi.notificationsMarkRead(1)));
    EXPECT_EQ(awaitTask(ffi.notificationsMarkAllRead()), 0);
    EXPECT_FALSE(awaitTask(ffi.notificationsDismiss(1)));
    EXPECT_EQ(awaitTask(ffi.notificationsDismissAll()), 0);
    EXPECT_EQ(awaitTask(ffi.notificationsPrune()), 0);
    // The answers above are the same as the fall-back values in the table: 0, false and an empty
    // list. The empty log is what shows that they came from the core and not from a handled
    // failure.
    EXPECT_TRUE(log.startingWith("FFI ").isEmpty()) << log.lines().join('\n').toStdString();
}

TEST_F(FfiCoreTest, LeaderboardStreamOpensOnTheCore)
{
    // Subscribed and listening before the refresh, so that an error it causes would be seen.
    auto stream = native::subscribeLeaderboardChanges();
    bool failed = false;
    stream.listen([](const protocol::CoreLeaderboardChangedEvent&) {},
                  [&failed](std::exception_ptr) { failed = true; });
    // Without connected libraries a refresh changes nobody's standing: no item, no failure.
    awaitTask(native::refreshAllLeaderboards(false));
    // The condition is never true, so this runs until the limit of 200 and gives a late error time
    // to arrive before the flag is read.
    spinUntil([] { return false; }, 200);
    EXPECT_FALSE(failed);
    EXPECT_FALSE(stream.isDone());
    EXPECT_TRUE(log.startingWith("Uncaught").isEmpty()) << "the core refused the sink";
    // The error callback holds a reference to the local flag, so the stream is cancelled while
    // that flag still exists.
    stream.cancel();
}
