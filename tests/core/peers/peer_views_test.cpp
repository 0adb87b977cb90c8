// Views of the catalogue between two libraries (peer_network_fixture.h): A counts one view a day
// for B when B reads A's catalogue from the host A stored for B, none for callers at other
// addresses, and its view statistics add the hub's counts to its own.

#include "peers/peer_network_fixture.h"

#include "core/peers/peer_views.h"
#include "core/store/sql/sql_values.h"
#include "protocol/calls/book_calls.h"

#include <SQLiteCpp/Statement.h>

using namespace vellumora;
using namespace vellumora::testing;
namespace views = vellumora::core::peers::peer_views;

namespace {

Json viewStatsOfA(CoreHarness& core)
{
    return Json::parse(core.call<protocol::GetLibraryViewStats>());
}

} // namespace

TEST_F(PeerNetwork, ALibraryReadingTheCatalogueIsOneViewADayAndStrangersNone)
{
    const auto idOfB = connectAtoB();
    approveOnB();
    // B's calls reach A from 127.0.0.1, not from the listener's 127.0.0.2 that A stored.
    ASSERT_EQ(onListenerB("POST", "/api/peers/sync_by_url", {{"url", urlA()}}).status, 200);
    EXPECT_EQ(viewStatsOfA(core)["total_peer"], 0) << "a caller at no stored address";

    core::CoreContext::instance().database()->write([&](SQLite::Database& c) {
        SQLite::Statement s(c, "UPDATE peers SET url = ? WHERE id = ?");
        s.bind(1, "http://127.0.0.1:" + std::to_string(listenerB));
        s.bind(2, idOfB);
        s.exec();
    });
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(onListenerB("POST", "/api/peers/sync_by_url", {{"url", urlA()}}).status, 200);
    const auto today = core::store::utcNowText().substr(0, 10);
    auto stats = viewStatsOfA(core);
    EXPECT_EQ(stats,
              (Json{{"total_peer", 1},
                    {"total_follower", 0},
                    {"total", 1},
                    {"daily", {{{"date", today}, {"peer", 1}, {"follower", 0}, {"total", 1}}}}}))
        << stats.dump();

    // Listed in the directory, open to every reader: a library reading A's catalogue on the hub
    // adds its view.
    auto open = registration();
    open.requiresApproval = false;
    const auto config = core.call<protocol::HubDirectoryRegister>(open);
    const auto other = registerOther("other-library", "Other");
    ASSERT_EQ(get("/api/directory/nodes/" + config.nodeId + "/catalog?viewer=" + other.nodeId,
                  other.token)
                  .status,
              200);
    stats = viewStatsOfA(core);
    EXPECT_EQ(stats["total_peer"], 2) << stats.dump();
    EXPECT_EQ(stats["daily"][0]["peer"], 2);
}

TEST(PeerViews, HubFiguresAreMergedByDateWithinTheWindow)
{
    const auto now = std::chrono::system_clock::time_point(std::chrono::hours(24 * 20002));
    const views::Counts ours{5, {{"2024-10-05", 2}, {"2024-10-06", 1}}};
    const auto hub = nlohmann::ordered_json::parse(R"({"total_peer": 3, "total_follower": 4,
        "daily": [{"date": "2024-10-06", "peer": 1, "follower": 2},
                  {"date": "2024-09-01", "peer": 9, "follower": 9},
                  {"date": "2024-10-02", "peer": -4, "follower": 1},
                  {"peer": 1}]})");
    const auto merged = views::merged(ours, hub, now, 30);
    EXPECT_EQ(merged["total_peer"], 8);
    EXPECT_EQ(merged["total_follower"], 4) << "the hub's totals, not its window's";
    EXPECT_EQ(merged["total"], 12);
    EXPECT_EQ(merged["daily"].dump(), R"([{"date":"2024-10-02","peer":0,"follower":1,"total":1},)"
                                      R"({"date":"2024-10-05","peer":2,"follower":0,"total":2},)"
                                      R"({"date":"2024-10-06","peer":2,"follower":2,"total":4}])");
    EXPECT_EQ(views::merged(ours, std::nullopt, now, 30)["total"], 5) << "the hub unread";
}
