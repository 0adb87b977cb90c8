/*
 * Runs a real hub server inside the test process and points the core under test at it, so one test
 * can play two libraries. SetUp starts the hub on a loopback port and then gives its address to
 * the core. registerLibrary goes through the core's own call, while registerOther sends a raw
 * request through http. Both hubUrl and http take the port from the hub object, so they work only
 * between SetUp and TearDown.
 */
#include "hub/support/hub_core_fixture.h"

#include "core/hub/hub_client.h"
#include "support/listed_library.h"

namespace vellumora::testing {

void HubCoreTest::SetUp()
{
    CoreFixture::SetUp();
    std::filesystem::create_directories(hubDir());
    hub::HubServerOptions options;
    options.databasePath = (hubDir() / "hub.db").string();
    // Every library of these tests calls from the same loopback address.
    options.creationRules = hub::CreationRules::unlimited();
    hub = std::make_unique<hub::HubServer>(std::move(options));
    // Port 0 lets the system pick a free port, so the address can be given to the core only after
    // this call.
    ASSERT_GT(hub->bind("127.0.0.1", 0), 0);
    ASSERT_TRUE(hub->start());
    core.call<protocol::SetHubUrlFfi>(hubUrl());
}

void HubCoreTest::TearDown()
{
    hub.reset();
    // The timeouts are set by a static call and outlive the fixture; default values here keep one
    // test's timeouts out of the next.
    core::hub::HubTimeouts::set({});
    CoreFixture::TearDown();
}

std::string HubCoreTest::hubUrl() const
{
    return "http://127.0.0.1:" + std::to_string(hub->port());
}

void HubCoreTest::restartWithHub()
{
    restartCore();
    core.call<protocol::SetHubUrlFfi>(hubUrl());
}

protocol::CoreRegisterParams HubCoreTest::registration(const std::string& name)
{
    protocol::CoreRegisterParams p = listedLibrary(kLibraryUuid, name, 42);
    p.appVersion = "1.0.0";
    p.relayUrl = "http://127.0.0.1:1/relay";
    p.relayMailboxId = "mailbox-1";
    p.relayWriteToken = "relay-secret";
    return p;
}

protocol::CoreDirectoryConfig HubCoreTest::registerLibrary(const std::string& name)
{
    return core.call<protocol::HubDirectoryRegister>(registration(name));
}

HubReply HubCoreTest::http(const std::string& method, const std::string& path, const Json* body,
                           const std::string& token)
{
    httplib::Headers headers;
    if (!token.empty())
        headers.emplace("Authorization", "Bearer " + token);
    ApiReply reply =
        httpRequest("127.0.0.1", hub->port(), method, path, body ? body->dump() : "", headers);
    // Status 0 means that no reply came. The failure is recorded, but the caller still gets the
    // reply and goes on.
    if (reply.status == 0)
        ADD_FAILURE() << method << " " << path << ": no answer";
    return {reply.status, std::move(reply.body)};
}

OtherLibrary HubCoreTest::registerOther(const std::string& nodeId, const std::string& name,
                                        const std::function<void(Json&)>& adjust)
{
    Json record{
        {"node_id", nodeId},       {"display_name", name},       {"book_count", 7},
        {"is_listed", true},       {"requires_approval", false}, {"accept_from", "everyone"},
        {"allow_borrowing", true}, {"location_country", "DE"}};
    // Runs after the defaults are filled in, so it can replace or remove them. The returned nodeId
    // stays the argument, even if the record's node_id is changed here.
    if (adjust)
        adjust(record);
    const auto reply = post("/api/directory/nodes", record);
    EXPECT_EQ(reply.status, 201) << reply.body.dump();
    OtherLibrary other{nodeId, {}, {}};
    // The expectation above does not stop the test, so without this guard a refused registration
    // would go on to read fields it may not have. Token and recovery code then stay empty.
    if (reply.status == 201) {
        other.token = reply.body["write_token"].get<std::string>();
        other.recoveryCode = reply.body["recovery_code"].get<std::string>();
    }
    return other;
}

} // namespace vellumora::testing
