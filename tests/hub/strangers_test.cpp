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
#include <vector>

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

// Eight bodies as large as the cap held by one source (every registration was turned away by
// them before), and then by eight sources: a registration and the health route still answer.
TEST_F(HubTest, HeldBodiesLeaveRegistrationsAndHealthAnswered)
{
    const auto cap = HubServerOptions::defaultLimits().maxBodyBytes;
    const auto port = static_cast<std::uint16_t>(server->port());
    const std::string head = "POST " + kNodesPath + " HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                             std::to_string(cap - 100) + "\r\n\r\n";
    int round = 0;
    for (const bool oneSource : {true, false}) {
        SCOPED_TRACE(oneSource ? "from one source" : "from eight sources");
        std::vector<std::unique_ptr<stranger::HeldConnections>> held;
        for (int i = 0; i < 8; ++i) {
            held.push_back(std::make_unique<stranger::HeldConnections>(
                "127.0.0.1", port, 1, "127.0.13." + std::to_string(oneSource ? 1 : 10 + i)));
            held.back()->sendOnEach(head);
            held.back()->sendAll(std::string(cap - 101, ' '));
        }
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(stranger::get("127.0.0.1", port, "/api/health", "127.0.13.100").status, 200);
        const auto id = "held-" + std::to_string(++round);
        stranger::BodyCase c;
        c.body = nodeRecord(id, "Held " + id).dump();
        c.headers = "Content-Length: " + std::to_string(c.body.size()) + "\r\n";
        const auto registered =
            stranger::exchange("127.0.0.1", port, stranger::postRequest(kNodesPath, "127.0.0.1", c),
                               "127.0.13." + std::to_string(100 + round));
        EXPECT_EQ(registered.status, 201) << registered.body;
        EXPECT_LE(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    }
}

// 600 sources with 16 trickling connections each, more than the table holds: the sources holding
// the most make room, and a fresh source's health check is answered.
TEST_F(HubTest, SixHundredSourcesOfTricklersLeaveAFreshSourceAnswered)
{
    if (stranger::raisedDescriptorLimit() <
        600 * 16 + HubServerOptions::defaultLimits().maxConnections + 1024)
        GTEST_SKIP() << "the test process may not hold that many descriptors";
    const auto port = static_cast<std::uint16_t>(server->port());
    const stranger::ManySources many(
        "127.0.0.1", port, 600, 16,
        "POST " + kNodesPath + " HTTP/1.1\r\nHost: x\r\nContent-Length: 500\r\n\r\n{", 4);
    many.trickle();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(stranger::get("127.0.0.1", port, "/api/health", "127.0.14.1").status, 200);
    EXPECT_LE(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

} // namespace
} // namespace vellumora::hub::test
