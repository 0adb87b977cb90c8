// The leaderboard of connected libraries: what a refresh keeps of the cached standings, and the
// local HTTP API's status and leaderboard forms.

#include "catalogues/fake_catalogues.h"
#include "support/core_fixture.h"

#include "core/base/httplib_config.h"
#include "core/core_context.h"
#include "core/http/local_server.h"
#include "core/store/sql/sql_values.h"
#include "protocol/calls/gamification_calls.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <thread>

using namespace vellumora;
using protocol::CoreLeaderboardEntry;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

void execLeaderboardSql(const std::string& sql)
{
    core::CoreContext::instance().database()->write([&](SQLite::Database& db) { db.exec(sql); });
}

// Sets up a library named Home with two owned books beside a loopback server that answers for the
// other libraries. Tests put peers and cached standings straight into the database, run a refresh,
// then check which peers were asked and what the leaderboard shows.
class Leaderboard : public vellumora::testing::CoreFixture
{
protected:
    using Mode = vellumora::testing::FakeCatalogues::Mode;

    void SetUp() override
    {
        CoreFixture::SetUp();
        // The peers table as the network layer keeps it (only the columns read here matter).
        execLeaderboardSql(
            "CREATE TABLE IF NOT EXISTS peers (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
            "url TEXT NOT NULL DEFAULT '', connection_status TEXT NOT NULL DEFAULT "
            "'connected', created_at TEXT NOT NULL, updated_at TEXT NOT NULL)");
        // These two books are the count of 2 that Home shows on the collector track in the tests
        // below.
        for (int i = 0; i < 2; ++i) {
            auto book = bookNamed("Volume " + std::to_string(i));
            book.owned = true;
            core.call<protocol::CreateBook>(book);
        }
        core.call<protocol::UpdateLibraryNameFfi>(std::string("Home"));
    }

    // By default the peer is connected and has no key. An empty key is stored as NULL through
    // nullif, so it reads as missing rather than as a key of no length.
    void addPeer(int id, const std::string& name, const std::string& url,
                 const std::string& connection = "connected", const std::string& key = "")
    {
        core::CoreContext::instance().database()->write([&](SQLite::Database& db) {
            SQLite::Statement insert(db, "INSERT INTO peers (id, name, url, connection_status, "
                                         "ed25519_public_key, created_at, updated_at) "
                                         "VALUES (?1, ?2, ?3, ?4, nullif(?5, ''), ?6, ?6)");
            insert.bind(1, id);
            insert.bind(2, name);
            insert.bind(3, url);
            insert.bind(4, connection);
            insert.bind(5, key);
            insert.bind(6, core::store::utcNowText());
            insert.exec();
        });
    }

    // A standing fetched earlier: the collector and reader levels and counts, zeros elsewhere.
    void cacheStanding(int peerId, int collectorLevel, std::int64_t collector, int readerLevel,
                       std::int64_t reader)
    {
        core::CoreContext::instance().database()->write([&](SQLite::Database& db) {
            SQLite::Statement insert(db, "INSERT INTO gamification_peer_scores (peer_id, track, "
                                         "level, current, fetched_at) VALUES (?1, ?2, ?3, ?4, "
                                         "'2026-12-01T10:00:00Z')");
            // A braced list needs one type for all its elements, so the zero counts are written 0L
            // to match the std::int64_t counts on platforms where that type is long.
            for (const auto& [track, level, current] :
                 {std::tuple{"collector", collectorLevel, collector},
                  std::tuple{"reader", readerLevel, reader}, std::tuple{"lender", 0, 0L},
                  std::tuple{"cataloguer", 0, 0L}}) {
                insert.bind(1, peerId);
                insert.bind(2, track);
                insert.bind(3, level);
                insert.bind(4, static_cast<std::int64_t>(current));
                insert.exec();
                // SQLite refuses new bindings on a statement that has run until it is reset.
                insert.reset();
            }
        });
    }

    // The other libraries' local APIs, each under its own path on one loopback server.
    vellumora::testing::FakeCatalogues peers;
    // Members are initialised in the order of declaration, so `peers` must stay above the two
    // addresses built from it.
    const std::string alice = peers.base("/alice");
    const std::string broken = peers.base("/broken");
    // The number of requests received so far under a prefix. It adds up over the whole test, so an
    // unchanged number means that nobody asked again.
    std::size_t asked(const std::string& prefix) const { return peers.seen(prefix).size(); }
    void answer(const std::string& prefix, std::string body, Mode mode = Mode::Json)
    {
        peers.on(prefix + "/api/user/status", std::move(body), mode);
    }
};

} // namespace

// Standings arrive only signed (peers/peer_standings_test.cpp shows one arriving): a loopback
// stub cannot sign, so here the refresh keeps or drops what an earlier refresh cached.
TEST_F(Leaderboard, ARefreshTakesNoUnsignedStandingAndKeepsOrDropsTheCachedOnes)
{
    const std::string key(64, 'a');
    // Level 9 with 9999 differs from the cached level 3 with 300, so the board shows which of the
    // two was used.
    answer("/alice", R"({"tracks": {"collector": {"level": 9, "current": 9999}}})");
    // Alice alone meets all the conditions for being asked. Each of the others lacks one: a key,
    // an accepted connection or an address.
    addPeer(1, "Alice", alice, "connected", key);
    addPeer(2, "No key", broken);
    addPeer(3, "Pending", broken, "pending", key);
    addPeer(4, "Relay only", "", "connected", key);
    cacheStanding(1, 3, 300, 1, 1);

    core.call<protocol::RefreshAllLeaderboards>(false);
    EXPECT_EQ(asked("/alice"), 0u) << "without its own keys this library asks nobody";
    bool created = false;
    // Gives this library its own keys, the one thing that kept the refresh before from asking
    // Alice.
    core::CoreContext::instance().initIdentity("library-home", created);
    ::setenv("VELLUMORA_ALLOW_LOOPBACK_PEERS", "1", 1);
    // The variable is set for this one refresh and removed straight after, because the environment
    // belongs to the whole process and would carry over into other tests.
    core.call<protocol::RefreshAllLeaderboards>(false);
    ::unsetenv("VELLUMORA_ALLOW_LOOPBACK_PEERS");
    EXPECT_EQ(asked("/alice"), 1u);
    EXPECT_EQ(asked("/broken"), 0u) << "neither a peer without a key nor a pending one is asked";

    auto board = core.call<protocol::GamificationGetLeaderboard>();
    // Alice's cached level 3 ranks above Home's 0. The other three peers have no cached standing
    // and so do not appear at all, not even with zeros.
    EXPECT_THAT(board.collector,
                ElementsAre(CoreLeaderboardEntry{"Alice", 3, 300, false, 1},
                            CoreLeaderboardEntry{"Home", 0, 2, true, std::nullopt}))
        << "the unsigned answer was not taken";
    // A tie puts this library first.
    EXPECT_THAT(board.lender, ElementsAre(CoreLeaderboardEntry{"Home", 0, 0, true, std::nullopt},
                                          CoreLeaderboardEntry{"Alice", 0, 0, false, 1}));
    EXPECT_TRUE(board.lastRefreshed.has_value());
    const auto lastAsked = board.lastRefreshed;

    // On a constrained network nobody is asked, the cache stays and so does the refresh time.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The pause before this call matters: a refresh time wrongly renewed here would then differ
    // from `lastAsked`.
    core.call<protocol::RefreshAllLeaderboards>(true);
    EXPECT_EQ(asked("/alice"), 1u);
    EXPECT_EQ(core.call<protocol::GamificationGetLeaderboard>().lastRefreshed, lastAsked);

    // A library that is gone drops out, and comes back without a standing.
    execLeaderboardSql("DELETE FROM peers WHERE id = 1");
    // This refresh has to clear the cached scores of the deleted peer, not merely hide them, as
    // the next step shows.
    core.call<protocol::RefreshAllLeaderboards>(false);
    EXPECT_THAT(core.call<protocol::GamificationGetLeaderboard>().collector,
                ElementsAre(CoreLeaderboardEntry{"Home", 0, 2, true, std::nullopt}));
    // The same id is used again on purpose: had the old scores stayed in the table, they would now
    // attach to the new row and Alice would be back at level 3.
    addPeer(1, "Alice", alice, "connected", key);
    EXPECT_EQ(core.call<protocol::GamificationGetLeaderboard>().collector.size(), 1u);
}

namespace {

// Adds the running local server to the peers and cached standings of the base fixture, so the same
// data is read through HTTP and its JSON form can be compared.
class GamificationRoutes : public Leaderboard
{
protected:
    void SetUp() override
    {
        Leaderboard::SetUp();
        // Port 0 lets the system choose a free port, and the call returns the one in use, which
        // send() then connects to.
        port = core.call<protocol::StartServer>(std::uint16_t{0});
    }
    void TearDown() override
    {
        // The server goes first, while the library its routes read from is still there. It is a
        // single shared instance, so left running it would reach into the next test.
        core::http::LocalServer::instance().stop();
        Leaderboard::TearDown();
    }

    // Status 0 with a null body means that no response came. Parsing runs with exceptions off, so
    // a body that is not JSON becomes a discarded value and fails the comparison instead of
    // throwing.
    std::pair<int, nlohmann::ordered_json> send(const std::string& method, const std::string& path)
    {
        httplib::Client client("127.0.0.1", port);
        const auto response = method == "POST" ? client.Post(path) : client.Get(path);
        if (!response)
            return {0, nullptr};
        return {response->status, nlohmann::ordered_json::parse(response->body, nullptr, false)};
    }

    // ordered_json keeps the fields as they came, so comparing this list with ElementsAre checks
    // their order as well as their names.
    static std::vector<std::string> keys(const nlohmann::ordered_json& object)
    {
        std::vector<std::string> out;
        for (const auto& [key, value] : object.items())
            out.push_back(key);
        return out;
    }

    std::uint16_t port = 0;
};

} // namespace

TEST_F(GamificationRoutes, StatusInTheApplicationsForm)
{
    const auto [status, body] = send("GET", "/api/user/status");
    ASSERT_EQ(status, 200);
    EXPECT_THAT(keys(body),
                ElementsAre("tracks", "streak", "recent_achievements", "config", "level",
                            "loans_count", "edits_count", "next_level_progress", "badge_url"));
    EXPECT_THAT(keys(body["tracks"]), ElementsAre("collector", "reader", "lender", "cataloguer"));
    // Two books of the 25 needed for the first level: 2 / 25 = 0.08.
    EXPECT_EQ(body["tracks"]["collector"],
              (nlohmann::ordered_json{
                  {"level", 0}, {"progress", 0.08}, {"current", 2}, {"next_threshold", 25}}))
        << body["tracks"]["collector"].dump();
    // The two books have no reading dates, so there are no days to count.
    EXPECT_EQ(body["streak"], (nlohmann::ordered_json{{"current", 0}, {"longest", 0}}));
    // The gamification settings, then the profile the search screen reads in HTTP mode.
    EXPECT_EQ(
        body["config"],
        (nlohmann::ordered_json{
            {"achievements_style", "minimal"},
            {"reading_goal_yearly", 12},
            {"reading_goal_progress", 0},
            {"total_books_read", 0},
            {"enabled_modules", nlohmann::ordered_json::array()},
            {"fallback_preferences",
             {{"inventaire", true}, {"openlibrary", true}, {"bnf", true}, {"google_books", false}}},
            {"api_keys", nlohmann::ordered_json::object()}}));
    EXPECT_EQ(body["level"], "Member");
    // One edit for each of the two books; setting the library's name in SetUp is not counted.
    EXPECT_EQ(body["edits_count"], 2);
}

TEST_F(GamificationRoutes, LeaderboardAndItsRefresh)
{
    addPeer(5, "Alice", alice);

    // Alice is a peer but has no cached standing, so Home stands alone. Before the first refresh
    // the answer leaves out last_refreshed altogether rather than sending null.
    auto [status, body] = send("GET", "/api/gamification/leaderboard");
    ASSERT_EQ(status, 200);
    EXPECT_THAT(keys(body), ElementsAre("collector", "reader", "lender", "cataloguer"));
    EXPECT_EQ(body["collector"], nlohmann::ordered_json::parse(
                                     R"([{"library_name": "Home", "level": 0, "current": 2,
                                          "is_self": true, "peer_id": null}])"));

    // Alice has no key, so the refresh has nothing to ask her and this row is what the board
    // shows.
    cacheStanding(5, 1, 40, 1, 7);
    // The POST answers with the refreshed board itself, so a client needs no second request. It
    // now carries last_refreshed.
    std::tie(status, body) = send("POST", "/api/gamification/refresh-leaderboard");
    ASSERT_EQ(status, 200);
    EXPECT_THAT(keys(body),
                ElementsAre("collector", "reader", "lender", "cataloguer", "last_refreshed"));
    // Level 1 puts Alice ahead of Home, which has read nothing.
    EXPECT_EQ(body["reader"][0], nlohmann::ordered_json::parse(
                                     R"({"library_name": "Alice", "level": 1, "current": 7,
                                         "is_self": false, "peer_id": 5})"));
    // Equal down to last_refreshed, which shows that the time is stored and not made up for each
    // answer.
    EXPECT_EQ(send("GET", "/api/gamification/leaderboard").second, body);

    // Both routes must now refuse with 403 and a JSON error.
    execLeaderboardSql(
        "INSERT INTO settings (key, value) VALUES ('gamification_enabled', 'false')");
    for (const auto& [method, path] :
         {std::pair{"GET", "/api/gamification/leaderboard"},
          std::pair{"POST", "/api/gamification/refresh-leaderboard"}}) {
        std::tie(status, body) = send(method, path);
        EXPECT_EQ(status, 403) << path;
        EXPECT_EQ(body, (nlohmann::ordered_json{{"error", "gamification is disabled"}}));
    }
    // The switch closes the comparison with others; the library's own status is still served.
    EXPECT_EQ(send("GET", "/api/user/status").first, 200);
}
