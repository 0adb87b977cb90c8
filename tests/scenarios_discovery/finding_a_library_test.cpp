// "Find a library" as a user meets it: libraries found by name in the hub directory and on the
// local network (the real discovery daemon), each listed once, this one left out; one on the
// network is asked to connect and, once it accepted, opens on its catalogue; one known only from
// the hub leads to its directory page.

#include "find_a_library_screen.h"

#include "app/services/fake_discovery_platform.h"
#include "app/support/build_paths.h"
#include "app/support/own_address.h"
#include "services/preference_store.h"
#include "support/test_process.h"

namespace vellumora::scenarios {
namespace {

class FindingALibrary : public Scenario
{
protected:
    Installation& a = add("Library A", {.address = "127.0.0.2", .relay = false});
    Installation& b = add("Library B", {.address = "127.0.0.3", .relay = false});
    Installation& c = add("Library C", {.address = std::nullopt, .relay = false});

    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS"))
            << "run through CTest: its fixture starts the discovery daemon on a private bus";
        for (auto* library : {&a, &b, &c})
            ASSERT_EQ(library
                          ->post("/api/hub/register", {{"node_id", library->libraryUuid()},
                                                       {"display_name", library->name()},
                                                       {"is_listed", true}})
                          .status,
                      200);
        // A's application browses the network from A's address; B's announces B's peer listener
        // there.
        PeerNetwork::replaceInstanceForTests(
            std::make_unique<testing::OwnAddress>(QStringLiteral("127.0.0.2")));
        PreferenceStore::instance().setString(QStringLiteral("libraryName"),
                                              QStringLiteral("Library A"));
        MdnsService::resetForTests();
        auto network = std::make_unique<testing::FakeNetworkInfo>();
        network->wifi = "127.0.0.2";
        MdnsService::setNetworkInfo(std::move(network));
        ASSERT_TRUE(awaitTask(MdnsService::startDiscovery()));
        const auto config = b.config();
        announcer_.setProgram(testing::buildPath("tests/fixtures/mdns_peer"));
        announcer_.setArguments({"--name", "Library B", "--ip", "127.0.0.3", "--port",
                                 QString::number(b.listenerPort()), "--library-id",
                                 QString::fromStdString(b.libraryUuid()), "--ed25519",
                                 QString::fromStdString(config.value("ed25519_public_key", "")),
                                 "--x25519",
                                 QString::fromStdString(config.value("x25519_public_key", ""))});
        announcer_.start();
        // The daemon may still hold, for a second, what an earlier run announced under this name
        // at a port nobody listens on any more: the test acts once B's own announcement is the
        // only one.
        const auto port = b.listenerPort();
        ASSERT_TRUE(waitInQt([port] {
            int own = 0;
            int other = 0;
            for (const auto& peer : MdnsService::peers())
                if (peer.name == QLatin1String("Library B"))
                    ++(peer.port == port ? own : other);
            return own == 1 && other == 0;
        })) << "B is not seen on the network at its own port alone";
    }
    void TearDown() override
    {
        announcer_.stop(std::chrono::seconds(5));
        awaitTask(MdnsService::stop());
        MdnsService::resetForTests();
        PeerNetwork::replaceInstanceForTests(nullptr);
        Scenario::TearDown();
    }

    testing::TestProcess announcer_;
};

TEST_F(FindingALibrary, FoundByNameOnTheNetworkAndInTheHubAndOpenedOnItsCatalogue)
{
    addBookWithCopy(b, "Dune", "9780441013593");
    SearchScreen search(a);
    awaitTask(search.screen->runSearch(QStringLiteral("library")));
    EXPECT_TRUE(search.screen->error().isEmpty()) << search.screen->error().toStdString();
    QStringList cards = search.cards();
    cards.sort();
    EXPECT_EQ(cards, QStringList({"Library B other", "Library C other"}))
        << "each library once, this one left out";

    // C is known only from the hub: its directory page, where following it is asked.
    awaitTask(search.screen->runConnect(search.indexOf("Library C")));
    ASSERT_EQ(search.pushed.size(), 1);
    EXPECT_EQ(search.pushed[0].first, QStringLiteral("/directory/library-c"));

    // B is on the network: asked directly, at the address it announces.
    awaitTask(search.screen->runConnect(search.indexOf("Library B")));
    EXPECT_EQ(search.snackBars.message(), QStringLiteral("request_sent_to Library B"))
        << search.snackBars.kind().toStdString();
    EXPECT_TRUE(search.closed);
    approveConnection(b, "Library A");

    // Searched again, B is connected and opens on its catalogue.
    SearchScreen again(a);
    awaitTask(again.screen->runSearch(QStringLiteral("library b")));
    ASSERT_EQ(again.cards(), QStringList({"Library B active"}));
    again.screen->browse(0);
    ASSERT_TRUE(waitInQt([&] { return !again.pushed.isEmpty(); }));
    const auto& [location, extra] = again.pushed[0];
    EXPECT_EQ(location, QStringLiteral("/peers/%1/books").arg(peerIdOf(a, "Library B")));
    EXPECT_EQ(extra.value("url").toString().toStdString(), b.url());
    const auto books =
        a.post("/api/peers/proxy_search",
               {{"peer_url", extra.value("url").toString().toStdString()}, {"query", ""}});
    ASSERT_EQ(books.status, 200) << books.body.dump();
    ASSERT_EQ(books.body["books"].size(), 1u);
    EXPECT_EQ(books.body["books"][0]["title"], "Dune");
}

} // namespace
} // namespace vellumora::scenarios
