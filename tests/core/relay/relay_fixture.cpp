/*
 * Adds a local HTTP server and a relay poller under manual timing to the hub tests, with short
 * ways to reach both servers. SetUp sets the timing before the server starts and keeps the port
 * that local() calls. setUpRelay() goes through local() to get a mailbox, while deposit() posts to
 * the hub directly. TearDown resets what outlives a single core, the poller, the inbox handlers
 * and the stream subscribers, before the base class takes down the rest.
 */
#include "relay/relay_fixture.h"

#include "core/base/stream_sinks.h"
#include "core/http/local_server.h"
#include "core/relay/relay_inbox.h"

#include <fstream>
#include <iterator>

namespace vellumora::testing {

// Joins the files directly in this directory, in no fixed order; subdirectories are not searched.
std::string bytesOnDisk(const std::filesystem::path& dir)
{
    std::string bytes;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(in), {});
    }
    return bytes;
}

void RelayCoreTest::SetUp()
{
    HubCoreTest::SetUp();
    core::relay::RelayPoller::instance().setTiming(kManualPolling);
    localPort = core.call<protocol::StartServer>(std::uint16_t{0});
}

void RelayCoreTest::TearDown()
{
    // The poller is stopped before its default timing returns, so that it does not start polling
    // by itself during the teardown.
    core::relay::RelayPoller::instance().stop();
    core::relay::RelayPoller::instance().setTiming({});
    core::relay::RelayInbox::clearHandlers();
    // Subscribers of this test end with it.
    for (const auto id :
         {protocol::SubscribeRelayNudges::functionId, protocol::SubscribeCatalogChanges::functionId,
          protocol::SubscribeProfileChanges::functionId})
        core::StreamSinks::instance().close(id);
    core::http::LocalServer::instance().stop();
    HubCoreTest::TearDown();
}

HubReply RelayCoreTest::local(const std::string& method, const std::string& path,
                              const std::string& body)
{
    ApiReply reply = requestLocalApi(localPort, method, path, body);
    if (reply.status == 0)
        ADD_FAILURE() << method << " " << path << ": no answer";
    return {reply.status, std::move(reply.body)};
}

std::string RelayCoreTest::setUpRelay()
{
    const auto reply =
        local("POST", "/api/peers/relay/setup", Json{{"relay_url", hubUrl()}}.dump());
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
    return reply.body.value("mailbox_uuid", "");
}

int RelayCoreTest::deposit(const std::string& mailboxId, const std::string& bytes,
                           const std::string& token)
{
    httplib::Client client("127.0.0.1", hub->port());
    const auto result = client.Post("/api/relay/mailbox/" + mailboxId + "/messages",
                                    httplib::Headers{{"Authorization", "Bearer " + token}}, bytes,
                                    "application/octet-stream");
    // 0 means that the hub gave no answer.
    return result ? result->status : 0;
}

protocol::CoreRelayConfig RelayCoreTest::relayConfig()
{
    auto config = core.call<protocol::GetRelayConfigFfi>();
    EXPECT_TRUE(config.has_value());
    return config.value_or(protocol::CoreRelayConfig{});
}

} // namespace vellumora::testing
