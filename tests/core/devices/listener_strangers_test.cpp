// Strangers on the network at the device listener: bodies of any framing and packing past the
// cap, more connections than one address may hold, and connections held open to freeze it.

#include "devices/device_listener_fixture.h"
#include "support/stranger_http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace vellumora::testing {
namespace {

class ListenerStrangers : public DeviceListenerFixture
{
protected:
    std::int64_t peerCount() const
    {
        return core::CoreContext::instance().database()->read([](SQLite::Database& db) {
            return db.execAndGet("SELECT count(*) FROM peers").getInt64();
        });
    }
};

TEST_F(ListenerStrangers, DropEveryBodyPastTheCapWhateverItsEncoding)
{
    const auto cap = core::devices::DevicePeerServer::limits().maxBodyBytes;
    EXPECT_EQ(cap, 16u * 1024u * 1024u);
    // A connection request stores a pending peer: each case asks from an address of its own, as
    // many strangers would, so that none is turned away for asking too often.
    int index = 0;
    const auto offer = [](const std::string& name) {
        return nlohmann::json{{"name", name}, {"url", ""}}.dump();
    };
    int accepted = 0;
    const auto host = "127.0.0.1:" + std::to_string(listenerPort);
    for (const auto& c : stranger::bodyCases(offer, 200, cap)) {
        const auto source = "127.0.1." + std::to_string(++index);
        const auto answer =
            stranger::exchange("127.0.0.1", listenerPort,
                               stranger::postRequest("/api/peers/incoming", host, c), source);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body;
        accepted += c.accepted;
    }
    EXPECT_EQ(peerCount(), accepted) << "nothing past the cap was stored";
}

TEST_F(ListenerStrangers, OneAddressHoldsOnlyItsShareOfConnections)
{
    const auto share = core::devices::DevicePeerServer::limits().connectionsPerAddress;
    const stranger::HeldConnections held("127.0.0.1", listenerPort, share, "127.0.2.1");
    ASSERT_TRUE(held.allOpen());
    const auto refused = stranger::get("127.0.0.1", listenerPort, "/api/config", "127.0.2.1");
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(nlohmann::json::parse(refused.body, nullptr, false).value("error", ""),
              "Too many connections from this address");
    EXPECT_EQ(stranger::get("127.0.0.1", listenerPort, "/api/config", "127.0.2.2").status, 200);
}

// A stranger holds 50 connections that trickle a request and 2,000 that say nothing, from
// addresses enough that none is over its share: a genuine joiner still pairs within a second.
TEST_F(ListenerStrangers, TricklingAndIdleConnectionsLeaveAGenuinePairingAnswered)
{
    const auto share = core::devices::DevicePeerServer::limits().connectionsPerAddress;
    const auto code = offerCode();
    const SecondInstallation laptop{"library-1"};
    const stranger::FreezingStranger freezing(
        "127.0.0.1", listenerPort, share,
        "POST /api/peers/incoming HTTP/1.1\r\nHost: x\r\nContent-Length: 500\r\n\r\n{", 8);
    ASSERT_TRUE(freezing.allOpen());
    // The trickle goes on, a byte now and then, while the laptop pairs.
    freezing.trickle();

    const auto started = std::chrono::steady_clock::now();
    const auto joined = join(code, laptop);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(joined.status, 200) << joined.error;
    EXPECT_LT(took, std::chrono::seconds(1));
}

// Bodies that one source begins and holds, as large as the cap lets them: the listener keeps its
// share of the budget for the others, and pairings (small bodies) pass even a full budget.
TEST_F(ListenerStrangers, HeldBodiesLeaveAGenuinePairingAnswered)
{
    const auto cap = core::devices::DevicePeerServer::limits().maxBodyBytes;
    const std::string head = "POST /api/peers/incoming HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                             std::to_string(cap - 100) + "\r\n\r\n";
    for (const bool oneSource : {true, false}) {
        SCOPED_TRACE(oneSource ? "four bodies from one source" : "four bodies from four sources");
        std::vector<std::unique_ptr<stranger::HeldConnections>> held;
        for (int i = 0; i < 4; ++i) {
            const auto source = "127.0.5." + std::to_string(oneSource ? 1 : 10 + i);
            held.push_back(
                std::make_unique<stranger::HeldConnections>("127.0.0.1", listenerPort, 1, source));
            held.back()->sendOnEach(head);
            held.back()->sendAll(std::string(cap - 101, ' '));
        }
        const auto code = offerCode();
        const SecondInstallation laptop{"library-1"};
        const auto started = std::chrono::steady_clock::now();
        const auto joined = join(code, laptop);
        EXPECT_EQ(joined.status, 200) << joined.error;
        EXPECT_LE(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    }
}

// 600 sources each hold their share of 16 connections that trickle a request: more than the table
// holds. The sources holding the most make room, and a joiner from a fresh source still pairs.
TEST_F(ListenerStrangers, SixHundredSourcesOfTricklersLeaveAFreshSourcePairing)
{
    const auto limits = core::devices::DevicePeerServer::limits();
    const auto share = limits.connectionsPerAddress;
    if (stranger::raisedDescriptorLimit() < 600 * share + limits.maxConnections + 1024)
        GTEST_SKIP() << "the test process may not hold that many descriptors";
    const auto code = offerCode();
    const stranger::ManySources many(
        "127.0.0.1", listenerPort, 600, share,
        "POST /api/peers/incoming HTTP/1.1\r\nHost: x\r\nContent-Length: 500\r\n\r\n{", 3);
    many.trickle();

    const SecondInstallation laptop{"library-1"};
    const auto started = std::chrono::steady_clock::now();
    const auto joined = join(code, laptop);
    EXPECT_EQ(joined.status, 200) << joined.error;
    EXPECT_LE(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

} // namespace
} // namespace vellumora::testing
