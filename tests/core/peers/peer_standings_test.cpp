// Standings between two libraries (peer_network_fixture.h): B's leaderboard refresh asks A's peer
// listener with a signed request and ranks A by what A answers; the listener answers nobody
// else, and nothing while A does not share its statistics.

#include "peers/peer_network_fixture.h"

#include <SQLiteCpp/Database.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// B's leaderboard row for Library A on the collector track, or null.
Json standingRowOfA(const Json& board)
{
    for (const auto& row : board["collector"])
        if (row["library_name"] == "Library A")
            return row;
    return nullptr;
}

} // namespace

TEST_F(PeerNetwork, AStandingReachesTheLeaderboardOfALibraryThatAsksSigned)
{
    for (const char* title : {"Dune", "Emma", "Ubik"})
        ASSERT_EQ(onA("POST", "/api/books", {{"title", title}, {"owned", true}}).status, 201);
    connectAtoB();
    approveOnB();

    const auto refreshed = onB("POST", "/api/gamification/refresh-leaderboard");
    ASSERT_EQ(refreshed.status, 200) << refreshed.body.dump();
    const auto row = standingRowOfA(refreshed.body);
    ASSERT_FALSE(row.is_null()) << refreshed.body.dump();
    EXPECT_EQ(row["current"], 3);
    EXPECT_EQ(row["is_self"], false);

    // The listener's status is for signed active peers only, and carries the tracks alone.
    const auto unsignedAsk = call("127.0.0.1", listenerA, "GET", "/api/user/status");
    EXPECT_EQ(unsignedAsk.status, 401) << unsignedAsk.body.dump();
    EXPECT_FALSE(unsignedAsk.body.contains("tracks"));
    EXPECT_EQ(onListenerB("GET", "/api/user/status").status, 401);

    // A stops sharing its statistics: B forgets A's standing at its next refresh.
    core::CoreContext::instance().database()->write([](SQLite::Database& db) {
        db.exec("INSERT INTO settings (key, value) VALUES ('enabled_modules', "
                "'[\"gamification\", \"network_gamification\"]') ON CONFLICT (key) DO UPDATE "
                "SET value = excluded.value");
    });
    const auto withdrawn = onB("POST", "/api/gamification/refresh-leaderboard");
    ASSERT_EQ(withdrawn.status, 200);
    EXPECT_TRUE(standingRowOfA(withdrawn.body).is_null()) << withdrawn.body.dump();
}
