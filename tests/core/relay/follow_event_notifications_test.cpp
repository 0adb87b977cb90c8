// A follow of this library, announced by the hub in the relay mailbox, becomes a notification.

#include "relay/relay_fixture.h"

#include "core/hub/follow_events.h"
#include "protocol/calls/notification_calls.h"

using namespace vellumora;
using vellumora::testing::Json;

namespace {

class FollowEventNotifications : public vellumora::testing::RelayCoreTest
{
protected:
    void SetUp() override
    {
        RelayCoreTest::SetUp();
        core::hub::installFollowEventHandlers();
    }
};

} // namespace

TEST_F(FollowEventNotifications, FollowersAndRequestsAppearOnceUnderConnections)
{
    setUpRelay();
    const auto relay = relayConfig();
    auto params = registration("Moulin");
    params.requiresApproval = true;
    params.relayUrl = relay.relayUrl;
    params.relayMailboxId = relay.mailboxUuid;
    params.relayWriteToken = relay.writeToken;
    core.call<protocol::HubDirectoryRegister>(params);

    const auto reader = registerOther("reader", "Atelier\nNoir");
    EXPECT_EQ(
        post(reader.path() + "/following", Json{{"node_id", kLibraryUuid}}, reader.token).status,
        201);
    EXPECT_EQ(local("POST", "/api/relay/poll_now").status, 200);
    local("POST", "/api/relay/poll_now"); // a second read finds nothing new

    const auto list = core.call<protocol::NotificationsList>(std::nullopt, 0, 10);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].eventType, "follow_request");
    EXPECT_EQ(list[0].category, "connections");
    // The name alone, on one line: the application words the event.
    EXPECT_EQ(list[0].title, "Atelier Noir");
    EXPECT_FALSE(list[0].body);
}
