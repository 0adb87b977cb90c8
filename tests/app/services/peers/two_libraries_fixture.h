#pragma once

#include "app/services/api/api_core_fixture.h"
#include "app/support/hub_program.h"
#include "app/support/own_address.h"

#include "src/native/api/core_relay.h"

namespace vellumora::testing {

// A and B for real: A is the application with its core (loaded through the bridge, or in HTTP
// mode a vellumora-core process of its own; local API and peer listener on 127.0.0.1), B a
// vellumora-core process with its peer listener on 127.0.0.2, and a vellumora-hub process carries
// the relay mailboxes.
class TwoLibraries : public ApiCoreTest
{
protected:
    void SetUp() override
    {
        qputenv("VELLUMORA_ALLOW_LOOPBACK_PEERS", "1");
        hub = std::make_unique<HubProgram>();
        programArguments = {"--library-uuid", "library-a", "--hub-url", hub->url()};
        ApiCoreTest::SetUp();
        PeerNetwork::replaceInstanceForTests(std::make_unique<OwnAddress>());
        PreferenceStore::instance().setString(QStringLiteral("libraryName"),
                                              QStringLiteral("Library A"));
        if (bridgeMode()) {
            awaitTask(native::setHubUrlFfi(hub->url().toStdString()));
            awaitTask(native::initIdentityFfi("library-a"));
        }
        awaitTask(server.post("/api/setup", nlohmann::ordered_json{{"library_name", "Library A"}}));
        awaitTask(server.post("/api/devices/listener",
                              nlohmann::ordered_json{{"address", "127.0.0.1"}, {"port", 0}}));

        bDatabase = path(QStringLiteral("b.db"));
        b = std::make_unique<CoreProgram>(
            bDatabase, QStringList{"--library-uuid", "library-b", "--hub-url", hub->url()});
        onB = HttpClient(QStringLiteral("http://127.0.0.1:%1").arg(b->port()));
        awaitTask(onB.post("/api/setup", nlohmann::ordered_json{{"library_name", "Library B"}}));
        const HttpResponse listener =
            awaitTask(onB.post("/api/devices/listener",
                               nlohmann::ordered_json{{"address", "127.0.0.2"}, {"port", 0}}));
        urlB = QStringLiteral("http://127.0.0.2:%1").arg(listener.data["port"].get<int>());
    }

    void TearDown() override
    {
        onB = HttpClient();
        api.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        b.reset();
        hub.reset();
        PeerNetwork::replaceInstanceForTests(nullptr);
        ApiCoreTest::TearDown();
        qunsetenv("VELLUMORA_ALLOW_LOOPBACK_PEERS");
        qunsetenv("VELLUMORA_RELAY_REPLY_WAIT_MS");
    }

    // A connects to B and B accepts; answers A's id in B's peer list.
    std::int64_t connectBothWays()
    {
        ApiService::PeerConnection c;
        c.name = QStringLiteral("Library B");
        c.url = urlB;
        EXPECT_EQ(awaitTask(api->connectPeer(c)).statusCode, 200);
        const auto peers = awaitTask(onB.get("/api/peers")).data["data"];
        EXPECT_EQ(peers.size(), 1u);
        if (peers.size() != 1u)
            return 0;
        const std::int64_t a = peers[0]["id"].get<std::int64_t>();
        awaitTask(onB.put(QStringLiteral("/api/peers/%1/status").arg(a),
                          nlohmann::ordered_json{{"status", "active"}}));
        return a;
    }

    std::int64_t addOnB(const std::string& title, bool isPrivate = false)
    {
        const HttpResponse created = awaitTask(onB.post(
            "/api/books",
            nlohmann::ordered_json{{"title", title}, {"owned", true}, {"private", isPrivate}}));
        return created.data.contains("id") ? created.data["id"].get<std::int64_t>()
                                           : created.data["book"]["id"].get<std::int64_t>();
    }

    // A and B on the hub's relay; answers the connection to B with no address, reached through
    // its mailbox: its signing key, relay, mailbox and write token as B's configuration says.
    ApiService::PeerConnection relayConnectionToB()
    {
        EXPECT_TRUE(awaitTask(api->setupRelay(hub->url())).isSuccess());
        EXPECT_TRUE(
            awaitTask(onB.post("/api/peers/relay/setup",
                               nlohmann::ordered_json{{"relay_url", hub->url().toStdString()}}))
                .isSuccess());
        const nlohmann::ordered_json configB = awaitTask(onB.get("/api/config")).data;
        ApiService::PeerConnection c;
        c.name = QStringLiteral("Library B");
        c.ed25519PublicKey = QString::fromStdString(configB["ed25519_public_key"]);
        c.relayUrl = QString::fromStdString(configB["relay_url"]);
        c.mailboxId = QString::fromStdString(configB["mailbox_id"]);
        c.relayWriteToken = QString::fromStdString(configB["relay_write_token"]);
        return c;
    }

    // A and B connected both ways through the relay, B reached by relay only; answers B's id in
    // A's peer list.
    std::int64_t connectByRelayOnly()
    {
        const ApiResponse connected = awaitTask(api->connectPeer(relayConnectionToB()));
        EXPECT_EQ(connected.statusCode, 201) << connected.data.dump();
        // B reads the request and accepts A.
        awaitTask(onB.post("/api/relay/poll_now"));
        const auto theirs = awaitTask(onB.get("/api/peers")).data["data"];
        EXPECT_EQ(theirs.size(), 1u);
        awaitTask(onB.put(QStringLiteral("/api/peers/%1/status").arg(theirs[0]["id"].get<int>()),
                          nlohmann::ordered_json{{"status", "active"}}));
        return connected.data["id"].get<std::int64_t>();
    }
    // B saved in A at its listener, through the handshake; answers B's id in A's peer list.
    std::int64_t saveBOnLan()
    {
        ApiService::PeerConnection c;
        c.name = QStringLiteral("Library B");
        c.url = urlB;
        const ApiResponse connected = awaitTask(api->connectPeer(c));
        EXPECT_TRUE(connected.isSuccess()) << connected.data.dump();
        return connected.data.value("id", std::int64_t(0));
    }

    std::unique_ptr<HubProgram> hub;
    std::unique_ptr<CoreProgram> b;
    QString bDatabase;
    HttpClient onB;
    QString urlB;
};

} // namespace vellumora::testing
