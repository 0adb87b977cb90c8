// The my-network tab between two real libraries: a saved library moves to the address its own
// installation announces (after the core's identity check), never to one that only takes its
// name or its UUID; an installation found nearby connects only when it answers with the keys it
// announced; a card's sync tells a failed sync from a started one.

#include "network_screen_fixture.h"

#include "app/support/log_capture.h"
#include "support/port_taker.h"

#include <QCoro/QCoroTimer>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class MyNetworkPeers : public NetworkScreenTest
{
};

INSTANTIATE_TEST_SUITE_P(Modes, MyNetworkPeers, kBothModes, modeName);

// Probes that answer "reachable" once released; what they were asked is recorded. A plain
// function: the controller's copy of the probe dies with the tab, the probes it started do not.
struct HeldProbes
{
    bool held = true;
    QStringList asked;
};

QCoro::Task<bool> heldProbe(HeldProbes* probes, QString url)
{
    probes->asked << url;
    while (probes->held)
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    co_return true;
}

TEST_P(MyNetworkPeers, ARelayLibrarySeenWithItsUuidAndKeyMovesToItsAddressOnce)
{
    saveBAsRelay();
    openScreen();
    ASSERT_NE(row("relation", uuidB), nullptr) << shownRows().join(", ").toStdString();
    EXPECT_EQ(row("relation", uuidB)->mark, "relay") << "reached through its mailbox";

    LogCapture log;
    announce("Library B", "127.0.0.2", portOfB(), uuidB, signingKeyB, agreementKeyB);
    localTicks();
    ASSERT_TRUE(waitFor([&] { return storedUrlOfB() == urlB; })) << storedUrlOfB().toStdString();
    ASSERT_TRUE(waitFor(
        [&] { return row("relation", uuidB) && row("relation", uuidB)->mark == "online"; }));
    localTicks(3);
    QTest::qWait(100);
    EXPECT_EQ(log.count("mDNS: relay→LAN persisted for \"Library B\""), 1);
    EXPECT_EQ(log.count("updatePeerUrl error"), 0);
    EXPECT_TRUE(network().lists().localPeers.empty()) << "its own installation is not listed apart";
}

// The tab closes while the probe of the announced address runs: the move is still saved.
TEST_P(MyNetworkPeers, AMoveWhoseProbeAnswersAfterTheTabClosedIsStillSaved)
{
    HeldProbes probes;
    probe = [&probes](QString url, int) { return heldProbe(&probes, std::move(url)); };
    saveBAsRelay();
    openScreen();
    announce("Library B", "127.0.0.2", portOfB(), uuidB, signingKeyB, agreementKeyB);
    localTicks();
    ASSERT_TRUE(waitFor([&] { return probes.asked.contains(urlB); }))
        << probes.asked.join(", ").toStdString();

    screen.reset();
    probes.held = false;
    EXPECT_TRUE(waitFor([&] { return storedUrlOfB() == urlB; })) << storedUrlOfB().toStdString();
}

TEST_P(MyNetworkPeers, AnInstallationTakingTheNameOrTheUuidOfASavedLibraryIsNeverAsked)
{
    saveBAsRelay();
    openScreen();
    TrapServer byName("127.0.0.3");
    TrapServer byUuid("127.0.0.3");
    LogCapture log;
    announce("Library B", "127.0.0.3", byName.port());
    const QString otherKey(64, 'e');
    announce("Library B (2)", "127.0.0.3", byUuid.port(), uuidB, otherKey, otherKey);
    localTicks(3);
    QTest::qWait(300);

    EXPECT_EQ(byName.hits(), 0);
    EXPECT_EQ(byUuid.hits(), 0);
    EXPECT_EQ(log.startingWith("mDNS: relay").size(), 0) << log.lines().join("\n").toStdString();
    EXPECT_EQ(storedUrlOfB(), "") << "no address stored";
    ASSERT_NE(row("relation", uuidB), nullptr);
    EXPECT_EQ(row("relation", uuidB)->title, "Library B");
    // The one that names no library is shown as what it is, an installation nearby.
    EXPECT_EQ(shownRows(), (QStringList{"local:Library B", "relation:Library B"}));
}

TEST_P(MyNetworkPeers, AnInstallationCopyingTheUuidAndKeyCannotProveThemAndIsNotAskedAgain)
{
    saveBAsRelay();
    openScreen();
    TrapServer copycat("127.0.0.3");
    LogCapture log;
    // The UUID and the key are public: announcing them proves nothing.
    announce("Library B", "127.0.0.3", copycat.port(), uuidB, signingKeyB, agreementKeyB);
    localTicks();
    ASSERT_TRUE(waitFor([&] { return log.count("mDNS: relay→LAN failed for \"Library B\"") == 1; }))
        << log.lines().join("\n").toStdString();
    const int asked = copycat.hits();
    localTicks(3);
    QTest::qWait(200);
    EXPECT_EQ(copycat.hits(), asked) << "a refused move is not tried again";
    EXPECT_EQ(storedUrlOfB(), "");
}

TEST_P(MyNetworkPeers, ALibraryOnANewPortIsFollowedThere)
{
    saveBOnLan();
    openScreen();
    ASSERT_TRUE(waitFor([&] { return row("relation", uuidB)->mark == "online"; }));
    awaitTask(onB.deleteResource("/api/devices/listener"));
    // Another program takes B's port while it is closed, so B listens on another one.
    const vellumora::testing::PortTaker taker("127.0.0.2", static_cast<std::uint16_t>(portOfB()));
    ASSERT_TRUE(taker.bound());
    const HttpResponse moved = awaitTask(onB.post(
        "/api/devices/listener", nlohmann::ordered_json{{"address", "127.0.0.2"}, {"port", 0}}));
    const QString newUrl = QStringLiteral("http://127.0.0.2:%1").arg(moved.data["port"].get<int>());
    ASSERT_NE(newUrl, urlB);

    LogCapture log;
    announce("Library B", "127.0.0.2", moved.data["port"].get<int>(), uuidB, signingKeyB,
             agreementKeyB);
    localTicks();
    ASSERT_TRUE(waitFor([&] { return storedUrlOfB() == newUrl; })) << storedUrlOfB().toStdString();
    EXPECT_EQ(log.count("mDNS: port update persisted for \"Library B\""), 1);
}

TEST_P(MyNetworkPeers, ANearbyInstallationConnectsOnlyWithTheKeysItAnnounced)
{
    openScreen();
    // Another key than B's own: B answers the handshake with its real keys.
    const QString otherKey(64, 'f');
    announce("Library B", "127.0.0.2", portOfB(), uuidB, otherKey, otherKey);
    const QString key = "127.0.0.2_" + QString::number(portOfB());
    localTicks();
    ASSERT_NE(row("local", key), nullptr) << shownRows().join(", ").toStdString();
    awaitTask(network().connectLocalPeer(key));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith("error: connection_error"))
        << messages.last().toStdString();
    EXPECT_TRUE(peersOfA().empty()) << "nothing saved";

    // A closed port.
    announce("Gone", "127.0.0.2", 1, "gone-uuid");
    localTicks();
    messages.clear();
    awaitTask(network().connectLocalPeer("127.0.0.2_1"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("error: connection_error"));

    // Its own keys: it joins the linked libraries.
    announce("Library B", "127.0.0.2", portOfB(), uuidB, signingKeyB, agreementKeyB);
    localTicks();
    const int before = loads();
    awaitTask(network().connectLocalPeer(key));
    ASSERT_TRUE(waitFor([&] { return loads() > before; })) << messages.join("\n").toStdString();
    EXPECT_EQ(storedUrlOfB(), urlB);
    EXPECT_NE(row("relation", uuidB), nullptr);
    EXPECT_EQ(row("local", key), nullptr);
}

class NoLanAddress : public OwnAddress
{
public:
    QCoro::Task<std::optional<QString>> wifiIpv4() override { co_return std::nullopt; }
};

TEST_P(MyNetworkPeers, ACardSyncTellsAFailedSyncFromAStartedOne)
{
    if (!bridgeMode())
        GTEST_SKIP() << "the core takes its own address from this process's network only when "
                        "loaded through the bridge";
    saveBOnLan();
    openScreen();
    awaitTask(network().syncRelation(urlB));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), "info: sync_started");

    // Without a LAN address of its own the sync answers 503.
    PeerNetwork::replaceInstanceForTests(std::make_unique<NoLanAddress>());
    awaitTask(network().syncRelation(urlB));
    EXPECT_EQ(messages.last(), "warning: sync_failed: No valid LAN IP available for P2P sync");
    PeerNetwork::replaceInstanceForTests(std::make_unique<OwnAddress>());

    b.reset(); // B stops
    awaitTask(network().syncRelation(urlB));
    EXPECT_TRUE(messages.last().startsWith("warning: sync_failed: "))
        << messages.last().toStdString();
}

} // namespace
