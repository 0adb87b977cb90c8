// Strangers at the hub: bodies of any framing and packing past the cap, and more connections
// than one address may hold.

#include "hub/http/http_support.h"
#include "hub/routes/route_paths.h"
#include "hub/support/hub_fixture.h"
#include "support/stranger_http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>

namespace vellumora::hub::test {
namespace {

namespace stranger = vellumora::testing::stranger;

TEST_F(HubTest, DropsEveryBodyPastTheCapWhateverItsEncoding)
{
    const auto cap = HubServerOptions::defaultLimits().maxBodyBytes;
    EXPECT_EQ(cap, kCatalogBodyLimit);
    // Each case registers a library of its own from an address of its own (registrations are
    // limited per address).
    std::map<std::string, std::string> ids;
    const auto record = [&](const std::string& name) {
        auto& id = ids[name];
        if (id.empty())
            id = "lib-" + std::to_string(ids.size());
        return nodeRecord(id, name).dump();
    };
    int index = 0;
    for (const auto& c : stranger::bodyCases(record, 201, cap)) {
        const auto answer =
            stranger::exchange("127.0.0.1", static_cast<std::uint16_t>(server->port()),
                               stranger::postRequest(kNodesPath, "127.0.0.1", c),
                               "127.0.3." + std::to_string(++index));
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body;
        EXPECT_EQ(get(kNodesPath + "/" + ids[c.name]).status, c.accepted ? 200 : 404)
            << c.name << ": only what the route took is stored";
    }
}

TEST_F(HubTest, OneAddressHoldsOnlyItsShareOfConnections)
{
    const auto share = HubServerOptions::defaultLimits().connectionsPerAddress;
    const auto port = static_cast<std::uint16_t>(server->port());
    const stranger::HeldConnections held("127.0.0.1", port, share, "127.0.4.1");
    ASSERT_TRUE(held.allOpen());
    const auto refused = stranger::get("127.0.0.1", port, "/api/health", "127.0.4.1");
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(Json::parse(refused.body, nullptr, false).value("code", ""), "busy");
    EXPECT_EQ(stranger::get("127.0.0.1", port, "/api/health", "127.0.4.2").status, 200);
}

// 50 connections that trickle a request and 2,000 that say nothing, from addresses enough that
// none is over its share, leave the health route answering within a second.
TEST_F(HubTest, TricklingAndIdleConnectionsLeaveTheHealthRouteAnswering)
{
    const auto share = HubServerOptions::defaultLimits().connectionsPerAddress;
    const auto port = static_cast<std::uint16_t>(server->port());
    const stranger::FreezingStranger freezing(
        "127.0.0.1", port, share,
        "POST " + kNodesPath + " HTTP/1.1\r\nHost: x\r\nContent-Length: 500\r\n\r\n{", 10);
    ASSERT_TRUE(freezing.allOpen());
    freezing.trickle();

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(stranger::get("127.0.0.1", port, "/api/health", "127.0.12.1").status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

} // namespace
} // namespace vellumora::hub::test
