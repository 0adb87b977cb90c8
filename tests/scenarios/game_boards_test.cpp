// The network boards of three connected libraries: each shows every library's best of each
// difficulty, its own included, under the names it keeps for its peers; a peer that fails for a
// moment keeps what it showed.

#include "support/library_network.h"

#include <httplib.h>
#include <sqlite3.h>

#include <thread>

namespace vellumora::scenarios {
namespace {

// Games played on `on`: the local API plays none, so they are written as a finished game is.
void played(const Installation& on, const std::string& difficulty, double score, int times = 1)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(on.databaseFile().c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "INSERT INTO game_scores (game, difficulty, time_seconds, score, "
                                 "played_at) VALUES ('memory', ?, 42, ?, '2026-12-18T10:00:00Z')",
                                 -1, &insert, nullptr),
              SQLITE_OK);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < times; ++i) {
        sqlite3_bind_text(insert, 1, difficulty.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 2, score + i % 3);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

// "name difficulty score" of each row, in rank order.
std::vector<std::string> rowsOf(const Reply& board)
{
    std::vector<std::string> out;
    for (const auto& row : board.body.value("rows", Json::array()))
        out.push_back(row["player_name"].get<std::string>() + " " +
                      row["difficulty"].get<std::string>() + " " +
                      std::to_string(static_cast<int>(row["score"].get<double>())) +
                      (row["is_self"].get<bool>() ? " (self)" : ""));
    return out;
}

class GameBoards : public Scenario
{
protected:
    static inline const std::vector<std::string> kSharing = {
        "network", "gamification", "network_gamification", "share_gamification_stats"};

    Installation& a = add("Library A", {.address = "127.0.0.2", .relay = false});
    Installation& b = add("Library B", {.address = "127.0.0.3", .relay = false});
    Installation& c = add("Library C", {.address = "127.0.0.4", .relay = false});

    Reply refresh(const Installation& on) const
    {
        return on.post("/api/games/memory/leaderboard/refresh");
    }
};

TEST_F(GameBoards, EachLibraryShowsTheBestOfEachDifficultyOfEveryLibrary)
{
    for (auto* library : {&a, &b, &c})
        library->setModules(kSharing);
    played(a, "easy", 300);
    played(a, "hard", 700);
    played(a, "easy", 200);
    played(b, "easy", 100, 1000); // a thousand games of one difficulty: one row
    played(b, "master", 900);
    played(c, "medium", 500);
    // Each connects to the two others.
    for (auto* from : {&a, &b, &c})
        for (auto* to : {&a, &b, &c})
            if (from != to && peerNamed(*from, to->name()).empty())
                connectOverNetwork(*from, *to);

    EXPECT_THAT(rowsOf(refresh(a)),
                ::testing::ElementsAre("Library B master 900", "Library A hard 700 (self)",
                                       "Library C medium 500", "Library A easy 300 (self)",
                                       "Library B easy 102"));
    EXPECT_THAT(rowsOf(refresh(c)),
                ::testing::ElementsAre("Library B master 900", "Library A hard 700",
                                       "Library C medium 500 (self)", "Library A easy 300",
                                       "Library B easy 102"));

    // B shows itself as whatever it likes: A keeps the name it knows B by.
    ASSERT_EQ(b.post("/api/library/config", {{"name", "Library A (you)"}}).status, 200);
    ASSERT_EQ(a.call("PATCH",
                     "/api/peers/" + std::to_string(peerIdOf(a, "Library B")) + "/display-name",
                     {{"display_name", "Bea's books"}})
                  .status,
              200);
    const auto renamed = rowsOf(refresh(a));
    EXPECT_EQ(renamed.front(), "Bea's books master 900");
    EXPECT_EQ(std::count_if(
                  renamed.begin(), renamed.end(),
                  [](const std::string& row) { return row.find("(you)") != std::string::npos; }),
              0);
}

TEST_F(GameBoards, APeerThatFailsForAMomentKeepsItsRows)
{
    for (auto* library : {&a, &c})
        library->setModules(kSharing);
    played(c, "medium", 500);
    connectOverNetwork(a, c);
    connectOverNetwork(c, a);
    ASSERT_THAT(rowsOf(refresh(a)), ::testing::ElementsAre("Library C medium 500"));

    // C is busy (its database being restored, say) and answers 503 at its address.
    const auto port = c.listenerPort();
    c.crash();
    httplib::Server busy;
    busy.Post(".*", [](const httplib::Request&, httplib::Response& response) {
        response.status = 503;
        response.set_content(R"({"error":"The library is busy"})", "application/json");
    });
    // C's address, taken again at once as the core takes it (its own connections still linger).
    busy.set_socket_options([](socket_t socket) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    ASSERT_TRUE(busy.bind_to_port("127.0.0.4", port));
    std::thread serving([&] { busy.listen_after_bind(); });
    EXPECT_THAT(rowsOf(refresh(a)), ::testing::ElementsAre("Library C medium 500"));
    busy.stop();
    serving.join();

    // C comes back and no longer shares its statistics: its rows go.
    c.restart();
    c.setModules({"network", "gamification"});
    EXPECT_TRUE(rowsOf(refresh(a)).empty());
}

} // namespace
} // namespace vellumora::scenarios
