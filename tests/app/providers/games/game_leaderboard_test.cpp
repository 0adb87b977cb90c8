// The network leaderboard of a game state: the manual refresh with its minimum busy time and its
// time-out, the background rebuild, the order in which answers apply, and the one subscription to
// the core's pushes. Rebuilds are scripted on the fake clock; the cached board is the core's.

#include "app/support/hangman_fixture.h"

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

QStringList players(const QList<GameLeaderboardEntry>& rows)
{
    QStringList out;
    for (const auto& row : rows)
        out << row.playerName;
    return out;
}

} // namespace

TEST_F(HangmanStateTest, AQuickRefreshStaysBusyUntil800Milliseconds)
{
    facade->rebuilds.push_back({10, {boardRow("Maple Street", 900, "hard")}});
    QCoro::Task<void> refreshing = provider->refreshNetworkLeaderboard();
    EXPECT_TRUE(provider->isRefreshingNetwork());
    QCoro::Task<void> again = provider->refreshNetworkLeaderboard();
    awaitTask(std::move(again)); // a second refresh while one runs returns at once
    timers.advance(60);
    EXPECT_EQ(players(provider->networkScores()), QStringList({"Maple Street"}));
    timers.advance(739);
    EXPECT_TRUE(provider->isRefreshingNetwork());
    timers.advance(1);
    EXPECT_FALSE(provider->isRefreshingNetwork());
    EXPECT_FALSE(provider->networkRefreshTimedOut());
    awaitTask(std::move(refreshing));
    EXPECT_TRUE(facade->rebuilds.empty());
}

TEST_F(HangmanStateTest, ARefreshWithoutAnswerTimesOutAt15SecondsWithTheCachedRows)
{
    addLibrary();
    startGame("easy");
    win();
    waitForRank();
    refreshFromTheCore(); // the core caches the own row
    ASSERT_EQ(provider->networkScores().size(), 1);

    facade->rebuilds.push_back({-1, {}});
    QCoro::Task<void> refreshing = provider->refreshNetworkLeaderboard();
    // Opening the sheet meanwhile reads the cache but starts no background rebuild.
    awaitTask(provider->loadNetworkLeaderboard());
    EXPECT_FALSE(provider->isSyncingPeers());
    timers.advance(GameStateBase::kRefreshDelayMs + GameStateBase::kRefreshTimeoutMs - 1);
    EXPECT_TRUE(provider->isRefreshingNetwork());
    EXPECT_FALSE(provider->networkRefreshTimedOut());
    timers.advance(1);
    EXPECT_TRUE(provider->networkRefreshTimedOut());
    waitUntil([this] { return !provider->isRefreshingNetwork(); });
    EXPECT_FALSE(provider->isRefreshingNetwork());
    ASSERT_EQ(provider->networkScores().size(), 1);
    EXPECT_TRUE(provider->networkScores()[0].isSelf);
    EXPECT_EQ(log.count("HangmanProvider: refreshNetworkLeaderboard timed out, reloading cache"),
              1);
    awaitTask(std::move(refreshing));
}

TEST_F(HangmanStateTest, AnOlderBackgroundRebuildDoesNotReplaceANewerRefresh)
{
    facade->rebuilds.push_back({5000, {boardRow("Older sync", 10, "easy")}});
    facade->rebuilds.push_back({10, {boardRow("Newer refresh", 20, "easy")}});
    awaitTask(provider->loadNetworkLeaderboard()); // the cache, then the background rebuild
    EXPECT_TRUE(provider->isSyncingPeers());
    QCoro::Task<void> refreshing = provider->refreshNetworkLeaderboard();
    timers.advance(1000);
    EXPECT_EQ(players(provider->networkScores()), QStringList({"Newer refresh"}));
    awaitTask(std::move(refreshing));
    timers.advance(5000);
    EXPECT_FALSE(provider->isSyncingPeers());
    EXPECT_EQ(players(provider->networkScores()), QStringList({"Newer refresh"}));
}

TEST_F(HangmanStateTest, EachVisitAsksForTheOneSubscription)
{
    for (int visit = 0; visit < 3; ++visit)
        provider->subscribeToLeaderboardPush();
    EXPECT_EQ(streamsOpened, 1);
    EXPECT_TRUE(provider->hasLeaderboardSubscription());
    provider->dispose();
    EXPECT_FALSE(provider->hasLeaderboardSubscription());
}

TEST_F(HangmanStateTest, ALargeBoardArrivesWholeAndTheSameBoardIsNoNewList)
{
    // Thousands of rows are converted on a worker.
    std::vector<protocol::CoreHangmanLeaderboardEntry> board;
    for (int i = 0; i < 2500; ++i)
        board.push_back(
            boardRow(("Library " + std::to_string(i)).c_str(), 5000 - i, "medium", i == 1234));
    facade->cachedBoard = board;
    facade->rebuilds.push_back({-1, {}}); // the background rebuild does not answer
    awaitTask(provider->loadNetworkLeaderboard());
    const QList<GameLeaderboardEntry>& rows = provider->networkScores();
    ASSERT_EQ(rows.size(), 2500);
    EXPECT_EQ(rows.front().playerName, "Library 0");
    EXPECT_EQ(rows.back().playerName, "Library 2499");
    EXPECT_TRUE(rows[1234].isSelf);
    const std::uint64_t revision = provider->networkScoresRevision();

    awaitTask(provider->loadNetworkLeaderboard()); // as a push reloads it
    EXPECT_EQ(provider->networkScoresRevision(), revision) << "the same rows";

    board[7].score = 1;
    facade->cachedBoard = board;
    awaitTask(provider->loadNetworkLeaderboard());
    EXPECT_GT(provider->networkScoresRevision(), revision);
    EXPECT_EQ(provider->networkScores()[7].score, 1);
}
