// This library's relay mailbox: set up through the local API on the hub, kept across runs with
// sealed tokens, reused, replaced on another relay, and given up.

#include "relay/relay_fixture.h"

#include "core/core_context.h"
#include "core/hub/hub_client.h"
#include "protocol/record.h"

#include <gmock/gmock.h>

using namespace vellumora;
using ::testing::HasSubstr;
using vellumora::testing::Json;

namespace {

// Adds a look at the core's files to the relay fixture, for checking what a set-up leaves on disk.
class RelaySetup : public vellumora::testing::RelayCoreTest
{
protected:
    // Everything the core wrote to disk, database and journal together.
    std::string storedBytes()
    {
        // The core lets go of its context before the files are read, and is started again
        // afterwards so that the caller can go on using it.
        core::CoreContext::instance().reset();
        auto bytes = vellumora::testing::bytesOnDisk(dir.path());
        restartWithHub();
        return bytes;
    }
};

} // namespace

TEST_F(RelaySetup, AMailboxSetUpOnTheHubIsKeptAcrossRunsAndReused)
{
    const auto before = local("GET", "/api/peers/relay/config");
    EXPECT_EQ(before.status, 200);
    EXPECT_EQ(before.body, (Json{{"relay_url", nullptr}, {"mailbox_uuid", nullptr}}));
    EXPECT_FALSE(core.call<protocol::GetRelayConfigFfi>().has_value());

    // A trailing slash does not make another relay.
    const auto reply =
        local("POST", "/api/peers/relay/setup", Json{{"relay_url", hubUrl() + "//"}}.dump());
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
    const auto mailboxId = reply.body.value("mailbox_uuid", "");
    // Both slashes are gone from the answer. The stored address has to be this plain form, since
    // the later set-ups are expected to find the same relay and reuse its mailbox.
    EXPECT_EQ(reply.body, (Json{{"relay_url", hubUrl()}, {"mailbox_uuid", mailboxId}}));
    EXPECT_EQ(local("GET", "/api/peers/relay/config").body, reply.body);

    const auto config = relayConfig();
    EXPECT_EQ(config.relayUrl, hubUrl());
    EXPECT_EQ(config.mailboxUuid, mailboxId);
    EXPECT_EQ(deposit(mailboxId, "hello", config.writeToken), 201);
    // Printing a record hides the token although the record itself carries it, so a logged
    // configuration does not give it away.
    EXPECT_THAT(protocol::recordToString(config), HasSubstr("writeToken: <hidden>"));
    EXPECT_EQ(protocol::recordToString(config).find(config.writeToken), std::string::npos);

    // The status never shows the token; the library configuration hands the mailbox with its
    // write token to the application, which registers it in the directory.
    EXPECT_EQ(local("GET", "/api/relay/status").body.dump().find(config.writeToken),
              std::string::npos);
    const auto library = local("GET", "/api/config").body;
    EXPECT_EQ(library.at("relay_url"), hubUrl());
    EXPECT_EQ(library.at("mailbox_id"), mailboxId);
    EXPECT_EQ(library.at("relay_write_token"), config.writeToken);

    // Asking again for the same relay answers the mailbox already there, in the same run and after
    // a restart alike.
    EXPECT_EQ(setUpRelay(), mailboxId);
    restartWithHub();
    // The whole record is compared, token included, so the sealed token must open to the same text
    // in the next run.
    EXPECT_EQ(relayConfig(), config);
    EXPECT_EQ(setUpRelay(), mailboxId);

    const auto bytes = storedBytes();
    // Finding the mailbox id shows that the bytes do contain the stored configuration. Without
    // this check, the missing token below could simply mean that the wrong files were read.
    EXPECT_THAT(bytes, HasSubstr(mailboxId));
    EXPECT_EQ(bytes.find(config.writeToken), std::string::npos);
}

TEST_F(RelaySetup, RefusedSetUpsChangeNothing)
{
    struct Case
    {
        const char* body;
        int status;
    };
    // A body or address that is refused outright gives 400, a relay that cannot be reached 502.
    // The last two cases show where plain http ends: it is refused for a remote host, but on
    // loopback it gets as far as the connection attempt.
    const Case cases[] = {
        {"not json", 400},
        {R"({"url": "http://127.0.0.1:1"})", 400},
        {R"({"relay_url": 7})", 400},
        {R"({"relay_url": "ftp://127.0.0.1:1"})", 400},
        {R"({"relay_url": "http://"})", 400},
        // Its read token would cross the network in clear.
        {R"({"relay_url": "http://relay.example.org"})", 400},
        // Nothing listens there.
        {R"({"relay_url": "http://127.0.0.1:1"})", 502},
    };
    // Bounds the wait for the case that really tries to connect.
    core::hub::HubTimeouts::set({std::chrono::milliseconds(500), std::chrono::milliseconds(500),
                                 std::chrono::milliseconds(500), std::chrono::milliseconds(2000)});
    for (const auto& c : cases) {
        const auto reply = local("POST", "/api/peers/relay/setup", c.body);
        EXPECT_EQ(reply.status, c.status) << c.body;
        EXPECT_TRUE(reply.body.contains("error")) << c.body;
    }
    // The cases share one core, so a mailbox kept by any of them would show here.
    EXPECT_FALSE(core.call<protocol::GetRelayConfigFfi>().has_value());
}

TEST_F(RelaySetup, GivingTheMailboxUpDeletesItOnTheRelay)
{
    const auto mailboxId = setUpRelay();
    // Read before the DELETE, because the configuration that holds the token is gone afterwards.
    const auto token = relayConfig().writeToken;

    const auto reply = local("DELETE", "/api/peers/relay/config");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, (Json{{"success", true}}));
    EXPECT_FALSE(core.call<protocol::GetRelayConfigFfi>().has_value());
    EXPECT_EQ(local("GET", "/api/peers/relay/config").body.at("relay_url"), nullptr);
    // Libraries still holding the token learn that the mailbox is gone.
    EXPECT_EQ(deposit(mailboxId, "late", token), 404);
}

TEST_F(RelaySetup, ASetUpOnAnotherRelayReplacesTheMailboxAndGivesTheOldOneUp)
{
    const auto oldMailbox = setUpRelay();
    const auto oldToken = relayConfig().writeToken;

    vellumora::hub::HubServerOptions options;
    // A database of its own keeps the second hub's mailboxes apart from those of the fixture's
    // hub.
    options.databasePath = (hubDir() / "other.db").string();
    vellumora::hub::HubServer other(std::move(options));
    // Port 0 lets the system pick a free one, so the address can be put together only after
    // binding.
    ASSERT_GT(other.bind("127.0.0.1", 0), 0);
    ASSERT_TRUE(other.start());
    const auto otherUrl = "http://127.0.0.1:" + std::to_string(other.port());

    const auto reply =
        local("POST", "/api/peers/relay/setup", Json{{"relay_url", otherUrl}}.dump());
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
    EXPECT_EQ(reply.body.at("relay_url"), otherUrl);
    EXPECT_NE(reply.body.at("mailbox_uuid"), oldMailbox);
    EXPECT_EQ(relayConfig().relayUrl, otherUrl);
    // The first hub is still running, so 404 means that the old mailbox was deleted there and not
    // merely forgotten by the core.
    EXPECT_EQ(deposit(oldMailbox, "late", oldToken), 404);
}

TEST_F(RelaySetup, WithoutADatabaseTheRelayCallsAnswerTheReason)
{
    // Dropping the context leaves the local server up but without a database behind it. The C
    // export then answers an error that names the missing call, and the HTTP endpoints answer 503.
    core::CoreContext::instance().reset();
    EXPECT_THAT(errorOf<protocol::GetRelayConfigFfi>(), HasSubstr("initBackend"));
    EXPECT_EQ(local("GET", "/api/peers/relay/config").status, 503);
    EXPECT_EQ(local("POST", "/api/relay/poll_now").status, 503);
}
