// This library's own invite: the LAN address of the network seam with the peer listener's port,
// the relay values of the configuration, and when no invite can be made. The local API is a
// scripted loopback server, the network information a fake.

#include "app/services/api/api_service_fixture.h"

#include "platform/discovery/peer_network.h"
#include "providers/network/invite_data.h"
#include "services/api/api_service.h"

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;
using namespace vellumora::invite_payload;
using nlohmann::ordered_json;

namespace {

// Both addresses are fixed at construction, so a test decides which of the two sources has one; an
// empty optional means that source knows none.
class FakeNetwork : public PeerNetwork
{
public:
    FakeNetwork(std::optional<QString> wifi, std::optional<QString> discovery)
        : wifi_(std::move(wifi)), discovery_(std::move(discovery))
    {
    }
    QCoro::Task<std::optional<QString>> wifiIpv4() override
    {
        std::optional<QString> wifi = wifi_;
        co_return wifi;
    }
    std::optional<QString> discoveryLanIp() override { return discovery_; }
    QCoro::Task<QStringList> connectionKinds() override { co_return QStringList{"wifi"}; }

private:
    std::optional<QString> wifi_;
    std::optional<QString> discovery_;
};

// Served in each configuration that gather builds. The two keys repeat different letters, so a
// check on one would notice if the other had been put in its place.
const ordered_json kKeys{{"library_uuid", "lib-a"},
                         {"ed25519_public_key", std::string(64, 'e')},
                         {"x25519_public_key", std::string(64, 'f')}};

class InviteData : public ApiServiceTest
{
protected:
    void TearDown() override
    {
        // The fake is installed through a static call and would outlive the test body, so it is
        // replaced here, before the base fixture tears down.
        PeerNetwork::replaceInstanceForTests(nullptr);
        ApiServiceTest::TearDown();
    }

    // Makes one invite from scratch: installs the fake network, serves a configuration and a
    // listener state over loopback, and returns what gatherInvite builds from them. By default a
    // missing LAN address leaves the invite's address empty.
    std::optional<InviteFields>
    gather(std::optional<QString> wifi, std::optional<QString> lan, const ordered_json& relay,
           invite_data::AddressWithoutLan withoutLan = invite_data::AddressWithoutLan::Empty)
    {
        PeerNetwork::replaceInstanceForTests(std::make_unique<FakeNetwork>(wifi, lan));
        ordered_json config = kKeys;
        // update overwrites or adds members and keeps a null as a null, so a relay argument with
        // "mailbox_id": null reaches the client as an explicit null, not as a missing member.
        config.update(relay);
        const std::string body = config.dump();
        LoopbackServer local([&](httplib::Server& s) {
            s.Get("/api/config", [body](const httplib::Request&, httplib::Response& res) {
                res.set_content(body, "application/json");
            });
            // Port 8471 is the peer listener's and belongs in the invite's address; the API itself
            // is reached at local.base().
            s.Get("/api/devices/listener", [](const httplib::Request&, httplib::Response& res) {
                res.set_content(R"({"running":true,"port":8471})", "application/json");
            });
        });
        ApiService api(AuthService(), local.base());
        // The task is finished before this returns, so the server and the ApiService, both locals,
        // live through its requests.
        return awaitTask(invite_data::gatherInvite(api, "Les Lilas", withoutLan));
    }
};

const ordered_json kRelay{{"relay_url", "https://relay.example.org"},
                          {"mailbox_id", "box-1"},
                          {"relay_write_token", "token-1"}};

} // namespace

TEST_F(InviteData, TheAddressIsTheListenerAtTheLanAddress)
{
    const auto lanOnly =
        gather(QStringLiteral("192.168.1.20"), std::nullopt, ordered_json::object());
    ASSERT_TRUE(lanOnly.has_value());
    EXPECT_EQ(lanOnly->url, "http://192.168.1.20:8471");
    EXPECT_EQ(lanOnly->name, "Les Lilas");
    EXPECT_EQ(lanOnly->ed25519PublicKey, QString(64, 'e'));
    EXPECT_FALSE(lanOnly->relayUrl.has_value());
    // Without relay values the link sits on the base given here. Its payload decodes to the long
    // member names, hence "url" below.
    const QString link =
        encodeInviteLink(buildInvitePayload(*lanOnly), QStringLiteral("https://hub.example.org"));
    EXPECT_TRUE(link.startsWith("https://hub.example.org/invite?d="));
    EXPECT_EQ(decodePayload(link.mid(link.indexOf("d=") + 2))["url"], "http://192.168.1.20:8471");

    // A link-local Wi-Fi address does not count: discovery's address is taken.
    const auto linkLocal =
        gather(QStringLiteral("169.254.7.7"), QStringLiteral("10.0.0.9"), ordered_json::object());
    ASSERT_TRUE(linkLocal.has_value());
    EXPECT_EQ(linkLocal->url, "http://10.0.0.9:8471");
}

TEST_F(InviteData, WithoutALanAddressTheRelayCarriesTheInvite)
{
    // The address is an empty string, not a missing invite: the relay values are enough to reach
    // this library.
    const auto relayOnly = gather(std::nullopt, std::nullopt, kRelay);
    ASSERT_TRUE(relayOnly.has_value());
    EXPECT_EQ(relayOnly->url, "");
    EXPECT_TRUE(encodeInviteLink(buildInvitePayload(*relayOnly), "https://hub.example.org")
                    .startsWith("https://relay.example.org/invite?d="));

    const auto contactCode =
        gather(std::nullopt, std::nullopt, kRelay, invite_data::AddressWithoutLan::RelayMailbox);
    ASSERT_TRUE(contactCode.has_value());
    EXPECT_EQ(contactCode->url, "relay://box-1");

    // A relay URL and token without a mailbox do not make an invite, whichever mode is asked for.
    ordered_json noMailbox = kRelay;
    noMailbox["mailbox_id"] = nullptr;
    EXPECT_EQ(gather(std::nullopt, std::nullopt, noMailbox), std::nullopt);
    EXPECT_EQ(
        gather(std::nullopt, std::nullopt, noMailbox, invite_data::AddressWithoutLan::RelayMailbox),
        std::nullopt);
}
