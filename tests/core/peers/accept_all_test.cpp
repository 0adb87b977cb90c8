// Accepting every library that waits, when they never answer: 20 libraries asked to connect from
// addresses of their own, each naming an address where a listener takes the connection and says
// nothing. Accepting them all answers within seconds and names each one that was not reached.

#include "devices/device_listener_fixture.h"
#include "support/silent_listener.h"
#include "support/stranger_http.h"

#include "core/crypto/sodium_support.h"
#include "core/peers/peer_exchange.h"

#include <gmock/gmock.h>
#include <sodium.h>

#include <cstdlib>
#include <set>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class AcceptAll : public DeviceListenerFixture
{
protected:
    void SetUp() override
    {
        ::setenv("VELLUMORA_ALLOW_LOOPBACK_PEERS", "1", 1);
        DeviceListenerFixture::SetUp();
        core::crypto::ensureSodium();
        bool created = false;
        core::CoreContext::instance().initIdentity("library-1", created);
    }
    void TearDown() override
    {
        DeviceListenerFixture::TearDown();
        ::unsetenv("VELLUMORA_ALLOW_LOOPBACK_PEERS");
    }

    // `name` asks this library to connect from `source`, naming `url` as its address.
    int asksToConnect(const std::string& name, const std::string& url, const std::string& source)
    {
        std::array<std::uint8_t, 32> key{};
        randombytes_buf(key.data(), key.size());
        const auto body =
            nlohmann::json{{"name", name}, {"url", url}, {"ed25519_public_key", hex(key)}}.dump();
        const auto request = "POST /api/peers/incoming HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/json\r\nConnection: close\r\n"
                             "Content-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body;
        return stranger::exchange("127.0.0.1", listenerPort, request, source).status;
    }
    static std::string hex(std::span<const std::uint8_t> bytes)
    {
        std::string text(bytes.size() * 2 + 1, '\0');
        sodium_bin2hex(text.data(), text.size(), bytes.data(), bytes.size());
        text.pop_back();
        return text;
    }
};

TEST_F(AcceptAll, LibrariesThatNeverAnswerAreAcceptedWithinSecondsAndNamed)
{
    const SilentListener silent;
    std::set<std::string> names;
    for (int i = 1; i <= core::peers::PeerExchange::kMaxPendingPeers; ++i) {
        const auto name = "Silent library " + std::to_string(i);
        ASSERT_EQ(asksToConnect(name, silent.url(), "127.0.3." + std::to_string(i)), 200) << name;
        names.insert(name);
    }

    const auto started = std::chrono::steady_clock::now();
    const auto [status, answer] = postJson(localPort, "/api/peers/auto_approve_all", {});
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(status, 200) << answer.dump();
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_EQ(answer["approved"], 20);
    std::set<std::string> unreached;
    for (const auto& peer : answer["unreached"])
        unreached.insert(peer["name"].get<std::string>());
    EXPECT_EQ(unreached, names);

    // Accepted here all the same.
    httplib::Client local("127.0.0.1", localPort);
    const auto peers = nlohmann::json::parse(local.Get("/api/peers")->body)["data"];
    ASSERT_EQ(peers.size(), 20u);
    for (const auto& peer : peers)
        EXPECT_EQ(peer["status"], "active") << peer.dump();
}

} // namespace
