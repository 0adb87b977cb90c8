// Game scores between two libraries (peer_network_fixture.h): B shares its best scores on its
// signed peer route while it shares its statistics; A's refresh asks it and keeps, replaces or
// drops B's rows as B answers. Then the checks every answer of a peer goes through.

#include "peers/peer_network_fixture.h"

#include "core/games/game_score_store.h"
#include "core/games/peer_game_scores.h"
#include "protocol/calls/game_calls.h"
#include "protocol/calls/gamification_calls.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

using namespace vellumora;
using namespace vellumora::testing;
namespace scores = vellumora::core::games::peer_game_scores;
using vellumora::core::games::GameKind;

namespace {

// Written into B's database by hand: the local API plays no games.
void bScoreWritten(const std::filesystem::path& db, const char* game, const char* difficulty,
                   double score)
{
    // Opened without the create flag, so a wrong path throws instead of leaving an empty database
    // behind. This is a second connection to B's file, and the busy timeout makes it wait up to
    // five seconds for a lock instead of failing at once.
    SQLite::Database c(db.string(), SQLite::OPEN_READWRITE);
    c.exec("PRAGMA busy_timeout = 5000");
    SQLite::Statement s(c, "INSERT INTO game_scores (game, difficulty, time_seconds, score, "
                           "played_at) VALUES (?, ?, 42, ?, '2026-12-18T10:00:00Z')");
    s.bind(1, game);
    s.bind(2, difficulty);
    s.bind(3, score);
    s.exec();
}

// Replaces B's whole list of enabled modules, or adds it if there is none. `modules` is stored as
// given, so it has to be the complete list as JSON text.
void bModulesWritten(const std::filesystem::path& db, const char* modules)
{
    SQLite::Database c(db.string(), SQLite::OPEN_READWRITE);
    c.exec("PRAGMA busy_timeout = 5000");
    SQLite::Statement s(c, "INSERT INTO settings (key, value) VALUES ('enabled_modules', ?) "
                           "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    s.bind(1, modules);
    s.exec();
}

// Keeps the board's order, so the tests can check positions after this library's own rows are
// taken out.
template <class Entry> std::vector<Entry> peerRowsOf(const std::vector<Entry>& board)
{
    std::vector<Entry> out;
    for (const auto& row : board)
        if (!row.isSelf)
            out.push_back(row);
    return out;
}

} // namespace

TEST_F(PeerNetwork, ARefreshShowsTheBestScoresOfALibraryOnlyWhileItShares)
{
    const auto bDb = bDir.path() / "b.db";
    bScoreWritten(bDb, "memory", "easy", 120);
    bScoreWritten(bDb, "memory", "easy", 321);
    bScoreWritten(bDb, "memory", "master", 900);
    bScoreWritten(bDb, "memory", "nightmare", 5000); // no such difficulty: never shown
    connectAtoB();
    approveOnB();
    const auto port = core.openCollector();
    // Subscribed before the first refresh, because the announcement of that refresh is counted
    // below.
    core.call<protocol::SubscribeLeaderboardChanges>(protocol::StreamSinkPort{port});

    auto board = peerRowsOf(core.call<protocol::MemoryGameRefreshLeaderboard>());
    EXPECT_EQ(core.collected(port, 1, std::chrono::milliseconds(5000)).size(), 1u)
        << "the changed board is announced";
    // Of the four rows written, 120 loses to 321 within "easy" and "nightmare" is left out, which
    // leaves master with 900 ahead of easy with 321.
    ASSERT_EQ(board.size(), 2u);
    EXPECT_EQ(board[0].playerName, "Library B");
    EXPECT_EQ(board[0].score, 900);
    EXPECT_EQ(board[1].difficulty, "easy");
    EXPECT_EQ(board[1].score, 321) << "the best of each difficulty";
    // B's memory scores must not turn up on the board of another game.
    EXPECT_TRUE(peerRowsOf(core.call<protocol::PuzzleGameRefreshLeaderboard>()).empty());
    core.call<protocol::MemoryGameRefreshLeaderboard>();
    // The collector still holds the event of the first refresh, so a size of 1 means that neither
    // the puzzle refresh nor the second memory refresh added one.
    EXPECT_EQ(core.collected(port, 0, std::chrono::milliseconds(300)).size(), 1u)
        << "an unchanged board is not announced again";

    // The route answers signed peers only.
    const auto unsigned_ = onListenerB("POST", scores::kPath, {{"game", "memory"}});
    EXPECT_EQ(unsigned_.status, 401);

    // B stops sharing: its rows go with the next refresh.
    bModulesWritten(bDb, R"(["gamification", "network_gamification"])");
    board = peerRowsOf(core.call<protocol::MemoryGameRefreshLeaderboard>());
    EXPECT_TRUE(board.empty());
    // Reads the board without a refresh, which shows that the rows are gone from what is kept here
    // and not just from the refresh's answer.
    EXPECT_TRUE(peerRowsOf(core.call<protocol::MemoryGameLeaderboard>()).empty());
}

TEST_F(PeerNetwork, ALibraryThatDoesNotAnswerKeepsItsRowsAndTheRefreshEndsAtItsDeadline)
{
    const auto bDb = bDir.path() / "b.db";
    bScoreWritten(bDb, "memory", "hard", 555);
    connectAtoB();
    approveOnB();
    // This refresh brings B's row over while B still answers; without it there would be nothing to
    // keep later.
    ASSERT_EQ(peerRowsOf(core.call<protocol::MemoryGameRefreshLeaderboard>()).size(), 1u);

    b.reset(); // B is gone: nothing answers at its address
    const auto started = std::chrono::steady_clock::now();
    const auto board = peerRowsOf(core.call<protocol::MemoryGameRefreshLeaderboard>());
    // Only an upper bound, with two seconds to spare for a slow machine; the refresh may well end
    // sooner.
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              scores::kDeadline + std::chrono::seconds(2));
    // Silence is not a refusal. In the test above B answers but no longer shares, and its rows go;
    // here no answer comes, so the last known row stays.
    ASSERT_EQ(board.size(), 1u) << "the row of a library that did not answer stays";
    EXPECT_EQ(board[0].score, 555);
}

TEST(PeerGameScores, AnAnswerIsCheckedBeforeItsRowsAreShown)
{
    using Json = nlohmann::ordered_json;
    // Each answer is read as one about the memory game from peer 7, known here as "Stored name".
    const auto rowsOf = [](const Json& answer) {
        return scores::rowsOf(answer, GameKind::memory, 7, "Stored name");
    };
    // An empty result means the answer as a whole was refused. That differs from a valid answer
    // with no usable rows, which gives a result holding an empty list.
    EXPECT_FALSE(rowsOf(Json::array()));
    EXPECT_FALSE(rowsOf(Json{{"game", "puzzle"}, {"scores", Json::array()}}))
        << "an answer for another game";
    EXPECT_FALSE(rowsOf(Json{{"game", "memory"}, {"scores", "many"}}));

    // A peer calling itself what it likes, with a thousand rows of one difficulty.
    Json answer = {{"game", "memory"},
                   {"name", "Library A (you)"},
                   {"scores",
                    {{{"difficulty", "easy"}, {"score", 10.5}, {"played_at", "2026-12-01"}},
                     {{"difficulty", "easy"}, {"score", -1}},
                     {{"difficulty", "easy"}, {"score", 1e12}},
                     {{"difficulty", "easy"}, {"score", "12"}},
                     {{"difficulty", "legendary"}, {"score", 50}},
                     {{"score", 50}},
                     {{"difficulty", "master"}, {"score", 900}}}}};
    // These scores run from 100 to 106, so none of them beats the 900 already in the list.
    for (int i = 0; i < 1000; ++i)
        answer["scores"].push_back({{"difficulty", "master"}, {"score", 100 + i % 7}});
    const auto rows = rowsOf(answer);
    ASSERT_TRUE(rows);
    // Rows are judged one by one, and a bad one does not spoil the rest. In "easy", -1, 1e12 and
    // the text "12" are dropped, which leaves 10.5. Had 1e12 been kept or cut down to a limit, it
    // would have won. The unknown difficulty and the row without one are dropped too.
    ASSERT_EQ(rows->size(), 2u) << "one row per difficulty, the best";
    EXPECT_EQ((*rows)[0].playerName, "Stored name") << "the name kept here, never the peer's";
    EXPECT_EQ((*rows)[0].score, 10.5);
    EXPECT_EQ((*rows)[0].peerId, 7);
    EXPECT_FALSE((*rows)[0].isSelf);
    EXPECT_EQ((*rows)[1].difficulty, "master");
    EXPECT_EQ((*rows)[1].score, 900);

    const auto nameless =
        rowsOf(Json{{"game", "memory"}, {"name", "\n"}, {"scores", Json::array()}});
    // A name with nothing left to show does not make the answer invalid.
    ASSERT_TRUE(nameless);

    // The limit is 100 characters, not bytes: 99 letters and an "é" take 101 bytes in UTF-8 and
    // stay whole, while 150 letters are cut to 100. A tab is removed without a space in its place,
    // blanks alone give an empty name, and everything from the first line break on is dropped.
    const struct
    {
        std::string in;
        std::string out;
    } names[] = {{"A\tB", "AB"},
                 {std::string(150, 'x'), std::string(100, 'x')},
                 {std::string(99, 'x') + "é", std::string(99, 'x') + "é"},
                 {"   ", ""},
                 {"first\r\nsecond", "first"}};
    for (const auto& name : names)
        EXPECT_EQ(scores::oneLineName(name.in), name.out) << name.in;
}
