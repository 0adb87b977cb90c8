// Two libraries on one machine, each with its own application announcing it on the local network
// (the real discovery daemon): both announce the machine's one address, yet each finds the other
// and not itself, and one connects to the other from its "find a library" screen and opens its
// catalogue. When one starts again on another port while an offer waits for it, the other finds it
// there and the offer arrives. Hill's application runs in this process, River's is the discovery
// fixture.

#include "find_a_library_screen.h"

#include "app/services/fake_discovery_platform.h"
#include "app/support/build_paths.h"
#include "app/support/own_address.h"
#include "providers/network/peer_address_follower.h"
#include "services/preference_store.h"
#include "support/port_taker.h"
#include "support/test_process.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vellumora::scenarios {
namespace {

constexpr const char* kMachine = "127.0.0.2";

QString keyOf(const Installation& library, const char* name)
{
    return QString::fromStdString(library.config().value(name, ""));
}

class TwoLibrariesOnOneMachine : public Scenario
{
protected:
    Installation& hill = add("Hill Library", {.address = kMachine, .relay = false});
    Installation& river = add("River Library", {.address = kMachine, .relay = false});

    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS"))
            << "run through CTest: its fixture starts the discovery daemon on a private bus";
        PeerNetwork::replaceInstanceForTests(
            std::make_unique<testing::OwnAddress>(QString::fromLatin1(kMachine)));
        PreferenceStore::instance().setString(QStringLiteral("libraryName"),
                                              QStringLiteral("Hill Library"));
        MdnsService::resetForTests();
        auto network = std::make_unique<testing::FakeNetworkInfo>();
        network->wifi = kMachine;
        MdnsService::setNetworkInfo(std::move(network));
        // What each application's start-up announces: its name, its peer listener and identity.
        ASSERT_TRUE(awaitTask(MdnsService::startAnnouncing(
            QStringLiteral("Hill Library"), hill.listenerPort(),
            QString::fromStdString(hill.libraryUuid()), keyOf(hill, "ed25519_public_key"),
            keyOf(hill, "x25519_public_key"))));
        ASSERT_TRUE(awaitTask(MdnsService::startDiscovery()));
        announceRiver();
    }
    // River's application announces River at its listener's port now.
    void announceRiver()
    {
        river_.setProgram(testing::buildPath("tests/fixtures/mdns_peer"));
        river_.setArguments({"--name", "River Library", "--ip", kMachine, "--port",
                             QString::number(river.listenerPort()), "--library-id",
                             QString::fromStdString(river.libraryUuid()), "--ed25519",
                             keyOf(river, "ed25519_public_key"), "--x25519",
                             keyOf(river, "x25519_public_key")});
        river_.start();
        ASSERT_TRUE(river_.waitForStarted());
    }
    void TearDown() override
    {
        river_.stop(std::chrono::seconds(5));
        awaitTask(MdnsService::stop());
        MdnsService::resetForTests();
        PeerNetwork::replaceInstanceForTests(nullptr);
        Scenario::TearDown();
    }

    // Hill's entries on the network at `port` of the machine's address.
    static int seenByHillAt(std::uint16_t port)
    {
        int found = 0;
        for (const auto& peer : MdnsService::peers())
            found += peer.host == QLatin1String(kMachine) && peer.port == port;
        return found;
    }

    // What River's application lists, read from its output: the entries at `port`.
    QList<QJsonObject> seenByRiverAt(std::uint16_t port)
    {
        while (river_.canReadLine())
            riverLines_.append(river_.readLine().trimmed());
        QList<QJsonObject> found;
        for (const auto& line : std::as_const(riverLines_)) {
            if (!line.startsWith("peer "))
                continue;
            const auto peer = QJsonDocument::fromJson(line.mid(5)).object();
            if (peer["host"] == QLatin1String(kMachine) && peer["port"] == port)
                found.append(peer);
        }
        return found;
    }

    testing::TestProcess river_;
    QList<QByteArray> riverLines_;
};

TEST_F(TwoLibrariesOnOneMachine, EachFindsTheOtherOnlyAndOneConnectsToTheOther)
{
    addBookWithCopy(river, "Dune", "9780441013593");
    ASSERT_TRUE(waitInQt([&] { return seenByHillAt(river.listenerPort()) == 1; }))
        << "Hill does not see River on the network";
    ASSERT_TRUE(waitInQt([&] { return !seenByRiverAt(hill.listenerPort()).isEmpty(); }))
        << "River does not see Hill on the network";
    const auto hillOnRiver = seenByRiverAt(hill.listenerPort()).last();
    EXPECT_EQ(hillOnRiver["name"], "Hill Library");
    EXPECT_EQ(hillOnRiver["library_id"].toString().toStdString(), hill.libraryUuid());
    // Neither takes itself for another library.
    EXPECT_EQ(seenByHillAt(hill.listenerPort()), 0);
    EXPECT_TRUE(seenByRiverAt(river.listenerPort()).isEmpty());

    // Hill finds River by name and asks it, at the address River announces.
    SearchScreen search(hill);
    awaitTask(search.screen->runSearch(QStringLiteral("library")));
    ASSERT_EQ(search.cards(), QStringList({"River Library other"}));
    awaitTask(search.screen->runConnect(search.indexOf("River Library")));
    EXPECT_EQ(search.snackBars.message(), QStringLiteral("request_sent_to River Library"))
        << search.snackBars.kind().toStdString();
    approveConnection(river, "Hill Library");

    const auto books =
        hill.post("/api/peers/proxy_search", {{"peer_url", river.url()}, {"query", ""}});
    ASSERT_EQ(books.status, 200) << books.body.dump();
    ASSERT_EQ(books.body["books"].size(), 1u);
    EXPECT_EQ(books.body["books"][0]["title"], "Dune");
}

TEST_F(TwoLibrariesOnOneMachine, ALibraryBackOnAnotherPortIsFoundThereAndGetsTheOfferThatWaited)
{
    const auto dune = addBookWithCopy(hill, "Dune", "9780441013593");
    hill.setModules({"network"});
    connectOverNetwork(river, hill);
    const auto riverOnHill = peerIdOf(hill, "River Library");
    ASSERT_NE(riverOnHill, 0);

    // River's next start, asking for no port in particular, has its port again.
    const auto firstPort = river.listenerPort();
    river.restartOnAnyPort();
    EXPECT_EQ(river.listenerPort(), firstPort);

    // River closes; Hill offers it Dune, which waits and is lent to nobody else meanwhile.
    river.stop();
    river_.stop(std::chrono::seconds(5));
    const auto offered =
        hill.post("/api/peers/" + std::to_string(riverOnHill) + "/offer-loan", {{"book_id", dune}});
    ASSERT_EQ(offered.status, 200) << offered.body.dump();
    EXPECT_EQ(offered.body["offer"]["status"], "pending");
    EXPECT_EQ(copiesOf(hill, dune)[0]["status"], "offered");
    EXPECT_EQ(
        hill.post("/api/peers/" + std::to_string(riverOnHill) + "/offer-loan", {{"book_id", dune}})
            .status,
        409);
    // As after a day of tries: the next one is an hour away.
    execSql(hill, "UPDATE peer_loan_outbox SET attempts = 30, "
                  "next_attempt_at = strftime('%Y-%m-%dT%H:%M:%S.000Z', 'now', '+1 hour')");

    // Another program took River's port meanwhile: River starts on another one and announces it.
    // (Should another test's program hold it already, it is taken all the same.)
    const testing::PortTaker taker(kMachine, firstPort);
    river.restartOnAnyPort();
    ASSERT_NE(river.listenerPort(), firstPort);
    announceRiver();

    // Hill's application sees River there: River is saved at its new address, the offer that
    // waited reaches it at once, not at its next try, and River shows online.
    ApiService api(AuthService(), QStringLiteral("http://127.0.0.1:%1").arg(hill.localPort()));
    PeerAddressFollower follower(api, [] { return MdnsService::peers(); });
    follower.start();
    ASSERT_TRUE(waitInQt(
        [&] {
            return !queryRows(river, "SELECT id FROM notifications WHERE event_type = "
                                     "'loan_offer'")
                        .empty();
        },
        60000))
        << "the offer did not reach River at its new address";
    EXPECT_EQ(peerNamed(hill, "River Library").value("url", ""), river.url());
    EXPECT_EQ(queryRows(hill, "SELECT status FROM peer_loan_offers")[0][0], "delivered");
    EXPECT_EQ(copiesOf(hill, dune)[0]["status"], "available");
    EXPECT_TRUE(awaitTask(ApiService::checkPeerConnectivity(QString::fromStdString(river.url()))));
    // River reaches Hill too.
    const auto synced = river.post("/api/peers/sync_by_url", {{"url", hill.url()}});
    EXPECT_EQ(synced.status, 200) << synced.body.dump();
}

} // namespace
} // namespace vellumora::scenarios
