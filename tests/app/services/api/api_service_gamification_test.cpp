// Gamification endpoints: the JSON built from the core's records in bridge mode, the neutral
// answers that replace failures, which failures stay out of the log, and the leaderboard refresh
// falling back to the cached boards.

#include "app/services/api/api_service_fixture.h"

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;
using protocol::CoreLeaderboardEntry;

namespace {

// Drives the gamification calls of an ApiService against scripted sources and checks the replies,
// the log lines and what reached the source. In bridge mode a test fills or leaves empty the
// records of the fake facade behind ffi; an empty record makes the fake throw its failure text. In
// HTTP mode a loopback server on its own thread plays the remote side, and its handlers read or
// write locals of the test by reference. Such locals are declared before the server, so they
// outlive its thread, and are touched by the test only between awaited calls.
class ApiGamificationTest : public ApiServiceTest
{
protected:
    // Built with the fixture object, before SetUp installs the fake facade, so the tests depend on
    // the service finding the facade at call time rather than at construction.
    ApiService bridge{AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true};
};

// Equality on ordered_json also compares key order, so a reply matches only with these four tracks
// in this sequence and no further key such as last_refreshed.
const ordered_json kEmptyBoards =
    ordered_json::parse(R"({"collector":[],"reader":[],"lender":[],"cataloguer":[]})");

TEST_F(ApiGamificationTest, BridgeStatusIsTheLocalApisStatusJson)
{
    // The record is filled by position, so nearly all values differ to expose swapped fields: {3,
    // 0.5f, 130, 250} must come out as level 3, progress 0.5, current 130, next_threshold 250. The
    // fractions are exact in binary, so widening float to double still equals the parsed JSON.
    ffi->status = protocol::CoreGamificationStatus{{3, 0.5f, 130, 250},
                                                   {1, 0.25f, 7, 10},
                                                   {0, 0.0f, 0, 5},
                                                   {2, 0.75f, 40, 50},
                                                   {4, 9},
                                                   {"first_loan", "shelf_builder"},
                                                   {"confetti", 24, 6, 31},
                                                   "Curator",
                                                   5,
                                                   77,
                                                   0.125f,
                                                   "https://badges.test/curator.svg"};
    const ApiResponse reply = awaitTask(bridge.getUserStatus());
    EXPECT_TRUE(reply.hasStatus(200));
    EXPECT_EQ(reply.requestPath, "/api/user/status");
    EXPECT_EQ(reply.data, ordered_json::parse(R"({
        "tracks": {
            "collector": {"level": 3, "progress": 0.5, "current": 130, "next_threshold": 250},
            "reader": {"level": 1, "progress": 0.25, "current": 7, "next_threshold": 10},
            "lender": {"level": 0, "progress": 0.0, "current": 0, "next_threshold": 5},
            "cataloguer": {"level": 2, "progress": 0.75, "current": 40, "next_threshold": 50}},
        "streak": {"current": 4, "longest": 9},
        "recent_achievements": ["first_loan", "shelf_builder"],
        "config": {"achievements_style": "confetti", "reading_goal_yearly": 24,
                   "reading_goal_progress": 6, "total_books_read": 31},
        "level": "Curator", "loans_count": 5, "edits_count": 77, "next_level_progress": 0.125,
        "badge_url": "https://badges.test/curator.svg"})"));
}

// The status record stays unset, so the fake throws its default text, which the expected log line
// ends with. The caller still gets status 200 and a complete status with defaults, such as a
// threshold of 25 per track and a yearly goal of 12.
TEST_F(ApiGamificationTest, BridgeStatusFailureAnswersTheZeroStatus)
{
    LogCapture log;
    const ApiResponse reply = awaitTask(bridge.getUserStatus());
    EXPECT_TRUE(reply.hasStatus(200));
    for (const char* track : {"collector", "reader", "lender", "cataloguer"})
        EXPECT_EQ(
            reply.data["tracks"][track],
            ordered_json::parse(R"({"level":0,"progress":0.0,"current":0,"next_threshold":25})"));
    EXPECT_EQ(reply.data["config"]["reading_goal_yearly"], 12);
    EXPECT_EQ(reply.data["config"]["achievements_style"], "minimal");
    EXPECT_EQ(reply.data["level"], "Member");
    EXPECT_EQ(reply.data["badge_url"], "");
    EXPECT_EQ(log.count("FFI getUserStatus error: core unavailable"), 1);
}

// The two absent values are treated differently: a missing peer id is written as null, while a
// missing refresh time leaves its key out, which the whole-object comparison would otherwise
// catch.
TEST_F(ApiGamificationTest, BridgeLeaderboardKeepsAbsentPeerIdsAndRefreshTimes)
{
    const CoreLeaderboardEntry self{"Les Livres", 3, 130, true, std::nullopt};
    const CoreLeaderboardEntry peer{"Voisins", 2, 80, false, 12};
    ffi->leaderboard =
        protocol::CoreLeaderboardResponse{{self, peer}, {peer}, {}, {}, std::nullopt};

    ApiResponse reply = awaitTask(bridge.getLeaderboard());
    EXPECT_EQ(reply.data, ordered_json::parse(R"({
        "collector": [
            {"library_name":"Les Livres","level":3,"current":130,"is_self":true,"peer_id":null},
            {"library_name":"Voisins","level":2,"current":80,"is_self":false,"peer_id":12}],
        "reader": [
            {"library_name":"Voisins","level":2,"current":80,"is_self":false,"peer_id":12}],
        "lender": [], "cataloguer": []})"));

    // The fake copies its record on each call, so a change made here shows in the next reply.
    ffi->leaderboard->lastRefreshed = "2024-05-01T12:00:00.000Z";
    reply = awaitTask(bridge.getLeaderboard());
    EXPECT_EQ(reply.data["last_refreshed"], "2024-05-01T12:00:00.000Z");
}

TEST_F(ApiGamificationTest, LeaderboardFailuresAnswerEmptyBoardsAndLogOnlyWhatMatters)
{
    struct Case
    {
        std::string failure;
        // Expected number of facade error lines for this failure text; the reply is the same empty
        // boards either way.
        int ffiErrorLines;
    };
    // A library with gamification switched off is no error; the bridge-mode fallback through the
    // "ffi" base URL always fails and is not worth a line either.
    for (const Case& c : {Case{"Gamification failed: gamification is disabled", 0},
                          Case{"database is locked", 1}}) {
        ffi->failure = c.failure;
        // A new capture per case keeps the lines of one failure out of the count for the next.
        LogCapture log;
        const ApiResponse reply = awaitTask(bridge.getLeaderboard());
        EXPECT_TRUE(reply.hasStatus(200));
        EXPECT_EQ(reply.data, kEmptyBoards);
        EXPECT_EQ(log.count("FFI getLeaderboard error: "), c.ffiErrorLines) << c.failure;
        EXPECT_EQ(log.count("Leaderboard: server unavailable"), 0);
    }

    // HTTP mode: a server that cannot be reached is logged, one that says "disabled" is not.
    ApiService down(AuthService(), QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    LoopbackServer disabled(LoopbackServer::answering("/api/gamification/leaderboard", 403,
                                                      R"({"error":"gamification is disabled"})"));
    ApiService http(AuthService(), disabled.base());
    LogCapture log;
    EXPECT_EQ(awaitTask(down.getLeaderboard()).data, kEmptyBoards);
    EXPECT_EQ(log.count("Leaderboard: server unavailable, returning empty (ApiRequestError"), 1);
    EXPECT_EQ(awaitTask(http.getLeaderboard()).data, kEmptyBoards);
    // Still 1 after both calls: the line came from the unreachable server, and the 403 added none.
    EXPECT_EQ(log.count("Leaderboard: server unavailable"), 1);
}

TEST_F(ApiGamificationTest, RefreshFallsBackToTheCachedBoardsQuietlyWhenForbidden)
{
    int refreshStatus = 403;
    LoopbackServer server([&](httplib::Server& s) {
        s.Post("/api/gamification/refresh-leaderboard", [&](const httplib::Request&,
                                                            httplib::Response& res) {
            // The body says "fresh" whatever the status, so reading "cached" proves that the body
            // of a failed refresh is dropped and the boards come from the second request.
            res.status = refreshStatus;
            res.set_content(R"({"collector":[{"library_name":"fresh"}]})", "application/json");
        });
        s.Get("/api/gamification/leaderboard", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"collector":[{"library_name":"cached"}]})", "application/json");
        });
    });
    ApiService http(AuthService(), server.base());
    LogCapture log;

    EXPECT_EQ(awaitTask(http.refreshLeaderboard()).data["collector"][0]["library_name"], "cached");
    EXPECT_EQ(log.count("Refresh leaderboard failed"), 0);

    refreshStatus = 500;
    EXPECT_EQ(awaitTask(http.refreshLeaderboard()).data["collector"][0]["library_name"], "cached");
    EXPECT_EQ(log.count("Refresh leaderboard failed, falling back to cached ("), 1);

    refreshStatus = 200;
    EXPECT_EQ(awaitTask(http.refreshLeaderboard()).data["collector"][0]["library_name"], "fresh");

    // Bridge mode refreshes through the local server and falls back to the core's boards.
    ApiService::setHttpPort(server.port());
    refreshStatus = 403;
    // A present but empty record makes the fake answer instead of throw. The server's GET route
    // would give a "cached" entry, so empty boards show that the fallback went to the facade.
    ffi->leaderboard = protocol::CoreLeaderboardResponse{};
    const ApiResponse reply = awaitTask(bridge.refreshLeaderboard());
    EXPECT_EQ(reply.data, kEmptyBoards);
    // Three refreshes in HTTP mode (403, 500, 200) plus one in bridge mode make 4; a repeated
    // attempt after the 500 would raise the count.
    EXPECT_EQ(server.hits("/api/gamification/refresh-leaderboard"), 4);
}

TEST_F(ApiGamificationTest, ReadingGoalGoesToTheCoreOrTheServer)
{
    const ApiResponse reply = awaitTask(bridge.updateGamificationConfig(30));
    EXPECT_EQ(reply.data["message"], "Config updated successfully");
    EXPECT_EQ(reply.requestPath, "/api/user/config");
    EXPECT_EQ(ffi->goals, std::vector<int>{30});
    ffi->failGoal = true;
    // Unlike a failed status or leaderboard read, a failed write is not replaced by a neutral
    // answer: the facade's exception reaches the caller, who can tell that the goal was not
    // stored.
    EXPECT_THROW(awaitTask(bridge.updateGamificationConfig(31)), std::runtime_error);

    std::string body;
    LoopbackServer server([&](httplib::Server& s) {
        s.Put("/api/user/config", [&](const httplib::Request& req, httplib::Response& res) {
            // Stored before the answer is sent, so the text is complete once the awaited call
            // returns.
            body = req.body;
            res.set_content(R"({"ok":true})", "application/json");
        });
    });
    ApiService http(AuthService(), server.base());
    EXPECT_EQ(awaitTask(http.updateGamificationConfig(40)).data["ok"], true);
    EXPECT_EQ(body, R"({"reading_goal_yearly":40})");
}

} // namespace
