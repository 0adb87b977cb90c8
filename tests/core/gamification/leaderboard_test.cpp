// The leaderboard of connected libraries: refreshed from libraries that answer on loopback,
// announced on the change stream, and served by the local HTTP API with the status.

#include "catalogues/fake_catalogues.h"
#include "support/core_fixture.h"

#include "core/base/httplib_config.h"
#include "core/core_context.h"
#include "core/http/local_server.h"
#include "core/store/sql_values.h"
#include "protocol/calls/gamification_calls.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <thread>

using namespace vellumora;
using protocol::CoreLeaderboardEntry;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Another library's status form with these counts on its tracks.
std::string peerStatus(std::int64_t collector, std::int64_t reader, int collectorLevel = 3)
{
    const auto track = [](int level, std::int64_t current) {
        return nlohmann::json{
            {"level", level}, {"progress", 0.5}, {"current", current}, {"next_threshold", 500}};
    };
    return nlohmann::json{{"tracks",
                           {{"collector", track(collectorLevel, collector)},
                            {"reader", track(1, reader)},
                            {"lender", track(0, 0)},
                            {"cataloguer", track(0, 2)}}}}
        .dump();
}

void execLeaderboardSql(const std::string& sql)
{
    core::CoreContext::instance().database()->write([&](SQLite::Database& db) { db.exec(sql); });
}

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
        for (int i = 0; i < 2; ++i) {
            auto book = bookNamed("Volume " + std::to_string(i));
            book.owned = true;
            core.call<protocol::CreateBook>(book);
        }
        core.call<protocol::UpdateLibraryNameFfi>(std::string("Home"));
    }

    void addPeer(int id, const std::string& name, const std::string& url,
                 const std::string& connection = "connected")
    {
        core::CoreContext::instance().database()->write([&](SQLite::Database& db) {
            SQLite::Statement insert(db, "INSERT INTO peers (id, name, url, connection_status, "
                                         "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?5)");
            insert.bind(1, id);
            insert.bind(2, name);
            insert.bind(3, url);
            insert.bind(4, connection);
            insert.bind(5, core::store::utcNowText());
            insert.exec();
        });
    }

    std::vector<std::int32_t> announcedPeers(std::int64_t port, std::size_t atLeast)
    {
        std::vector<std::int32_t> ids;
        for (const auto& message :
             core.collected(port, atLeast, std::chrono::milliseconds(atLeast ? 5000 : 300))) {
            wire::Reader r(message);
            EXPECT_EQ(r.byte(), 0);
            ids.push_back(protocol::decode<protocol::CoreLeaderboardChangedEvent>(r).peerId);
        }
        return ids;
    }

    // The other libraries' local APIs, each under its own path on one loopback server.
    vellumora::testing::FakeCatalogues peers;
    const std::string alice = peers.base("/alice");
    const std::string broken = peers.base("/broken");
    std::size_t asked(const std::string& prefix) const { return peers.seen(prefix).size(); }
    void answer(const std::string& prefix, std::string body, Mode mode = Mode::Json)
    {
        peers.on(prefix + "/api/user/status", std::move(body), mode);
    }
};

} // namespace

TEST_F(Leaderboard, RefreshRanksConnectedLibrariesAndAnnouncesChanges)
{
    answer("/alice", peerStatus(300, 1));
    answer("/broken", R"({"tracks": {"collector": {"level": "high"}}})");
    addPeer(1, "Alice", alice);
    addPeer(2, "Broken", broken);
    addPeer(3, "Pending", alice, "pending");
    addPeer(4, "Relay only", "");

    const auto port = core.openCollector();
    core.call<protocol::SubscribeLeaderboardChanges>(protocol::StreamSinkPort{port});

    core.call<protocol::RefreshAllLeaderboards>(false);
    EXPECT_THAT(announcedPeers(port, 1), ElementsAre(1));
    EXPECT_EQ(asked("/alice"), 1u); // the pending peer was not asked
    EXPECT_EQ(asked("/broken"), 1u);

    auto board = core.call<protocol::GamificationGetLeaderboard>();
    EXPECT_THAT(board.collector,
                ElementsAre(CoreLeaderboardEntry{"Alice", 3, 300, false, 1},
                            CoreLeaderboardEntry{"Home", 0, 2, true, std::nullopt}));
    // A tie puts this library first.
    EXPECT_THAT(board.lender, ElementsAre(CoreLeaderboardEntry{"Home", 0, 0, true, std::nullopt},
                                          CoreLeaderboardEntry{"Alice", 0, 0, false, 1}));
    EXPECT_TRUE(board.lastRefreshed.has_value());

    // The same standing again: nothing to announce.
    core.call<protocol::RefreshAllLeaderboards>(false);
    EXPECT_THAT(announcedPeers(port, 0), ElementsAre(1));
    const auto lastAsked = core.call<protocol::GamificationGetLeaderboard>().lastRefreshed;

    // On a constrained network nobody is asked, the cache stays and so does the refresh time.
    answer("/alice", peerStatus(310, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    core.call<protocol::RefreshAllLeaderboards>(true);
    EXPECT_EQ(asked("/alice"), 2u);
    board = core.call<protocol::GamificationGetLeaderboard>();
    EXPECT_EQ(board.collector.at(0).current, 300);
    EXPECT_EQ(board.lastRefreshed, lastAsked);

    core.call<protocol::RefreshAllLeaderboards>(false);
    EXPECT_THAT(announcedPeers(port, 2), ElementsAre(1, 1));
    EXPECT_EQ(core.call<protocol::GamificationGetLeaderboard>().collector.at(0).current, 310);

    // A library that stops answering keeps its last standing; one that is gone drops out.
    answer("/alice", "{}", Mode::ServerError);
    core.call<protocol::RefreshAllLeaderboards>(false);
    EXPECT_EQ(core.call<protocol::GamificationGetLeaderboard>().collector.size(), 2u);
    execLeaderboardSql("DELETE FROM peers WHERE id = 1");
    core.call<protocol::RefreshAllLeaderboards>(false);
    EXPECT_THAT(core.call<protocol::GamificationGetLeaderboard>().collector,
                ElementsAre(CoreLeaderboardEntry{"Home", 0, 2, true, std::nullopt}));
    execLeaderboardSql(
        "INSERT INTO peers (id, name, url, created_at, updated_at) VALUES (1, 'Alice', '', "
        "'2024-01-01', '2024-01-01')");
    EXPECT_EQ(core.call<protocol::GamificationGetLeaderboard>().collector.size(), 1u);
    core.closePort(port);
}

namespace {

class GamificationRoutes : public Leaderboard
{
protected:
    void SetUp() override
    {
        Leaderboard::SetUp();
        port = core.call<protocol::StartServer>(std::uint16_t{0});
    }
    void TearDown() override
    {
        core::http::LocalServer::instance().stop();
        Leaderboard::TearDown();
    }

    std::pair<int, nlohmann::ordered_json> send(const std::string& method, const std::string& path)
    {
        httplib::Client client("127.0.0.1", port);
        const auto response = method == "POST" ? client.Post(path) : client.Get(path);
        if (!response)
            return {0, nullptr};
        return {response->status, nlohmann::ordered_json::parse(response->body, nullptr, false)};
    }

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
    EXPECT_EQ(body["tracks"]["collector"],
              (nlohmann::ordered_json{
                  {"level", 0}, {"progress", 0.08}, {"current", 2}, {"next_threshold", 25}}))
        << body["tracks"]["collector"].dump();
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
    EXPECT_EQ(body["edits_count"], 2);
}

TEST_F(GamificationRoutes, LeaderboardAndItsRefresh)
{
    answer("/alice", peerStatus(40, 7, 1));
    addPeer(5, "Alice", alice);

    auto [status, body] = send("GET", "/api/gamification/leaderboard");
    ASSERT_EQ(status, 200);
    EXPECT_THAT(keys(body), ElementsAre("collector", "reader", "lender", "cataloguer"));
    EXPECT_EQ(body["collector"], nlohmann::ordered_json::parse(
                                     R"([{"library_name": "Home", "level": 0, "current": 2,
                                          "is_self": true, "peer_id": null}])"));

    std::tie(status, body) = send("POST", "/api/gamification/refresh-leaderboard");
    ASSERT_EQ(status, 200);
    EXPECT_THAT(keys(body),
                ElementsAre("collector", "reader", "lender", "cataloguer", "last_refreshed"));
    EXPECT_EQ(body["reader"][0], nlohmann::ordered_json::parse(
                                     R"({"library_name": "Alice", "level": 1, "current": 7,
                                         "is_self": false, "peer_id": 5})"));
    EXPECT_EQ(send("GET", "/api/gamification/leaderboard").second, body);

    execLeaderboardSql(
        "INSERT INTO settings (key, value) VALUES ('gamification_enabled', 'false')");
    for (const auto& [method, path] :
         {std::pair{"GET", "/api/gamification/leaderboard"},
          std::pair{"POST", "/api/gamification/refresh-leaderboard"}}) {
        std::tie(status, body) = send(method, path);
        EXPECT_EQ(status, 403) << path;
        EXPECT_EQ(body, (nlohmann::ordered_json{{"error", "gamification is disabled"}}));
    }
    EXPECT_EQ(send("GET", "/api/user/status").first, 200);
}
