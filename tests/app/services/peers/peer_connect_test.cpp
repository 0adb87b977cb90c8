// Two libraries for real: A is the application with its core loaded through the bridge (local
// API and peer listener on 127.0.0.1), B a vellumora-core process with its peer listener on
// 127.0.0.2, and a vellumora-hub process carries the relay mailboxes. The network information
// seam says what A's own address is.

#include "app/services/api/api_core_fixture.h"
#include "app/support/hub_program.h"

#include "platform/discovery/peer_network.h"
#include "services/peers/avatar_sync_service.h"
#include "services/peers/sync_service.h"
#include "src/native/api/core_devices.h"
#include "src/native/api/core_relay.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// Holds a reference to the fixture's address, not a copy, so a test can change or clear ownIp
// after the instance is installed and the next call sees it. The fixture must therefore outlive
// it, which TearDown ensures by replacing the instance.
class FakePeerNetwork : public PeerNetwork
{
public:
    explicit FakePeerNetwork(std::optional<QString>& ip) : ip_(ip) {}
    QCoro::Task<std::optional<QString>> wifiIpv4() override
    {
        // A copy: GCC 12 moves from a referenced object named in co_return.
        std::optional<QString> ip = ip_;
        co_return ip;
    }
    QCoro::Task<QStringList> connectionKinds() override { co_return QStringList{"wifi"}; }
    std::optional<QString> discoveryLanIp() override { return std::nullopt; }

private:
    std::optional<QString>& ip_;
};

class PeerConnect : public ApiCoreTest
{
protected:
    void SetUp() override
    {
        // Set ahead of the base SetUp and unset after the base TearDown, so that it holds for as
        // long as the core may read it.
        qputenv("VELLUMORA_ALLOW_LOOPBACK_PEERS", "1");
        ApiCoreTest::SetUp();
        // The guards belong to the class, not to one ApiService, so what an earlier test logged
        // could otherwise change the line counts of this one.
        ApiService::resetPeerLogGuardsForTests();
        PeerNetwork::replaceInstanceForTests(std::make_unique<FakePeerNetwork>(ownIp));
        PreferenceStore::instance().setString(QStringLiteral("libraryName"),
                                              QStringLiteral("Library A"));
        // The hub comes first, because both libraries are given its address.
        hub = std::make_unique<HubProgram>();
        awaitTask(native::setHubUrlFfi(hub->url().toStdString()));
        awaitTask(native::initIdentityFfi("library-a"));
        awaitTask(server.post("/api/setup", ordered_json{{"library_name", "Library A"}}));
        // Port 0 leaves the choice to the system; the answer says which port it became.
        const HttpResponse listener = awaitTask(server.post(
            "/api/devices/listener", ordered_json{{"address", "127.0.0.1"}, {"port", 0}}));
        listenerA = listener.data["port"].get<int>();

        b = std::make_unique<CoreProgram>(
            path(QStringLiteral("b.db")),
            QStringList{"--library-uuid", "library-b", "--hub-url", hub->url()});
        onB = HttpClient(QStringLiteral("http://127.0.0.1:%1").arg(b->port()));
        awaitTask(onB.post("/api/setup", ordered_json{{"library_name", "Library B"}}));
        const HttpResponse listenerOfB = awaitTask(
            onB.post("/api/devices/listener", ordered_json{{"address", "127.0.0.2"}, {"port", 0}}));
        urlB = QStringLiteral("http://127.0.0.2:%1").arg(listenerOfB.data["port"].get<int>());
        ASSERT_TRUE(awaitTask(onB.post("/api/peers/relay/setup",
                                       ordered_json{{"relay_url", hub->url().toStdString()}}))
                        .isSuccess());
        // Read after the relay setup, because the mailbox id and write token that withRelayOfB
        // passes on come from that setup. Tests that later delete B's relay configuration still
        // have the old values here.
        configB = awaitTask(onB.get("/api/config")).data;
    }

    void TearDown() override
    {
        // Connections kept alive to B's listener would hold B's stop for seconds.
        onB = HttpClient();
        // Dropping the client may leave objects waiting for deleteLater, and no event loop is
        // running to delete them. They are flushed by hand, so their connections are closed before
        // B is stopped.
        api.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // B goes before the hub it is connected to.
        b.reset();
        hub.reset();
        PeerNetwork::replaceInstanceForTests(nullptr);
        ApiCoreTest::TearDown();
        qunsetenv("VELLUMORA_ALLOW_LOOPBACK_PEERS");
    }

    ordered_json peersOf(HttpClient& client)
    {
        return awaitTask(client.get("/api/peers")).data["data"];
    }

    // Gives A everything it needs to reach B by mailbox. The address is the caller's choice: with
    // one, the direct way can be tried first; an empty one leaves just the relay.
    ApiService::PeerConnection withRelayOfB(QString url) const
    {
        ApiService::PeerConnection c;
        c.name = QStringLiteral("Library B");
        c.url = std::move(url);
        c.ed25519PublicKey = QString::fromStdString(configB["ed25519_public_key"]);
        c.relayUrl = QString::fromStdString(configB["relay_url"]);
        c.mailboxId = QString::fromStdString(configB["mailbox_id"]);
        c.relayWriteToken = QString::fromStdString(configB["relay_write_token"]);
        return c;
    }

    // B's side of a handshake stays "pending" until its owner accepts it. Exactly one peer is
    // expected, as the first row is taken without looking at its name.
    void approveOnB()
    {
        const auto peers = peersOf(onB);
        ASSERT_EQ(peers.size(), 1u);
        awaitTask(onB.put(QStringLiteral("/api/peers/%1/status").arg(peers[0]["id"].get<int>()),
                          ordered_json{{"status", "active"}}));
    }

    // Empty stands for a device without an address on the local network.
    std::optional<QString> ownIp = QStringLiteral("127.0.0.1");
    std::unique_ptr<HubProgram> hub;
    std::unique_ptr<CoreProgram> b;
    HttpClient onB;
    QString urlB;
    ordered_json configB;
    int listenerA = 0;
};

INSTANTIATE_TEST_SUITE_P(Bridge, PeerConnect, ::testing::Values(true));

} // namespace

TEST_P(PeerConnect, LanHandshakeSavesBothSidesAndAnswersTheLocalRow)
{
    LogCapture log;
    ApiService::PeerConnection c;
    c.name = QStringLiteral("Library B");
    c.url = urlB;
    const ApiResponse answer = awaitTask(api->connectPeer(c));
    ASSERT_EQ(answer.statusCode, 200) << answer.data.dump();

    const auto mine = peersOf(server);
    ASSERT_EQ(mine.size(), 1u);
    // Both sides store a row with an id of their own, so the answer must carry the one from A's
    // database; later calls on A use it.
    EXPECT_EQ(answer.data["id"], mine[0]["id"]) << "the id of this library's row";
    EXPECT_EQ(mine[0]["ed25519_public_key"], configB["ed25519_public_key"]);
    EXPECT_EQ(mine[0]["mailbox_id"], configB["mailbox_id"]);
    // The local API says that a token is stored, without giving the token itself.
    EXPECT_EQ(mine[0]["has_relay_write_token"], true);

    const auto theirs = peersOf(onB);
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(theirs[0]["name"], "Library A");
    EXPECT_EQ(theirs[0]["connection_status"], "pending");
    // B must have learnt A's listener, made of ownIp and the port SetUp was given, not the port of
    // A's local API.
    EXPECT_EQ(theirs[0]["url"], QStringLiteral("http://127.0.0.1:%1").arg(listenerA).toStdString());

    // B's pending request reads as such through getPendingPeers of B's own API client.
    ApiService apiOfB(AuthService(), QStringLiteral("http://127.0.0.1:%1").arg(b->port()));
    const ApiResponse pending = awaitTask(apiOfB.getPendingPeers());
    ASSERT_EQ(pending.data["requests"].size(), 1u);
    EXPECT_EQ(pending.data["requests"][0]["direction"], "incoming");

    // B's answer carried its write token; the log shows it as stars.
    const QString token = QString::fromStdString(configB["relay_write_token"]);
    EXPECT_EQ(log.count(QStringLiteral("P2P Handshake Success: 200")), 1);
    EXPECT_EQ(log.count(token), 0);
}

TEST_P(PeerConnect, PathTable)
{
    LogCapture log;
    const std::string token = configB["relay_write_token"];

    // No own address and no relay: nothing is sent anywhere.
    ownIp.reset();
    ApiService::PeerConnection plain;
    plain.name = QStringLiteral("Library B");
    plain.url = urlB;
    ApiResponse answer = awaitTask(api->connectPeer(plain));
    EXPECT_EQ(answer.statusCode, 503);
    EXPECT_EQ(answer.data["error"], "No valid LAN IP available for P2P handshake");
    // Neither side may keep a row when nothing was sent.
    EXPECT_TRUE(peersOf(server).empty());
    EXPECT_TRUE(peersOf(onB).empty());

    // No own address with the relay: the request reaches B through its mailbox (B's waiting
    // read may already have taken it; reading now makes sure).
    answer = awaitTask(api->connectPeer(withRelayOfB(urlB)));
    ASSERT_EQ(answer.statusCode, 201) << answer.data.dump();
    // An address was passed in, but without one of its own A doesn't keep it: the peer is saved as
    // reachable by relay alone. With an own address, further down, the same input keeps its url.
    EXPECT_EQ(answer.data["url"], "");
    EXPECT_EQ(answer.data["relay_delivery"], "delivered");
    awaitTask(onB.post("/api/relay/poll_now"));
    auto theirs = peersOf(onB);
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(theirs[0]["connection_status"], "pending");

    // An own address, B's listener gone: the relay carries the request; the address is kept.
    ownIp = QStringLiteral("127.0.0.1");
    // B's listener is closed so that the direct attempt fails, and A's row from the step before is
    // deleted so that this connection starts afresh.
    awaitTask(onB.deleteResource("/api/devices/listener"));
    awaitTask(server.deleteResource(
        QStringLiteral("/api/peers/%1").arg(peersOf(server)[0]["id"].get<int>())));
    answer = awaitTask(api->connectPeer(withRelayOfB(urlB)));
    ASSERT_EQ(answer.statusCode, 201) << answer.data.dump();
    EXPECT_EQ(answer.data["url"], urlB.toStdString());
    EXPECT_EQ(log.count(QStringLiteral("falling back to relay-only")), 1);

    // B's mailbox gone: the peer just saved is removed again.
    awaitTask(server.deleteResource(
        QStringLiteral("/api/peers/%1").arg(peersOf(server)[0]["id"].get<int>())));
    // configB still names the mailbox that is deleted here, so A posts to one that no longer
    // exists. With the empty address there is no direct way left to try.
    awaitTask(onB.deleteResource("/api/peers/relay/config"));
    answer = awaitTask(api->connectPeer(withRelayOfB(QString())));
    EXPECT_EQ(answer.statusCode, 404);
    EXPECT_EQ(answer.data["error"], "peer_relay_mailbox_expired");
    EXPECT_TRUE(peersOf(server).empty());

    // Goes through every captured line, so the token must stay out of the log on the failing and
    // relayed paths as well as on the successful one.
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QString::fromStdString(token))) << line.toStdString();
}

TEST_P(PeerConnect, AFailedLocalSaveAfterThePeerAnsweredIsReported)
{
    // A peer that accepts any handshake, so the local save is the one step that can fail.
    LoopbackServer peer([](httplib::Server& s) {
        s.Post("/api/peers/incoming", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"status":"pending"})", "application/json");
        });
    });
    ApiService::PeerConnection c;
    c.name = QStringLiteral("Odd");
    // The core refuses an address with user information.
    c.url = QStringLiteral("http://someone@127.0.0.1:%1").arg(peer.port());
    const ApiResponse answer = awaitTask(api->connectPeer(c));
    // The one hit proves the order: the peer was asked and agreed before the save failed. The
    // error must therefore say that it was this side that failed.
    EXPECT_EQ(peer.hits("/api/peers/incoming"), 1);
    EXPECT_EQ(answer.statusCode, 500);
    EXPECT_THAT(answer.data["error"].get<std::string>(),
                ::testing::StartsWith("Failed to save peer locally: "));
    EXPECT_TRUE(peersOf(server).empty());
}

TEST_P(PeerConnect, SyncPeerFillsTheStoredCopyAndTellsTheCatalogueStream)
{
    // One book for each rule: Dune is owned and public, Diary is private, Wishlist isn't owned.
    // Just Dune may reach A, which is the count of 1 checked at the end.
    for (const auto& [title, owned, secret] :
         {std::tuple{"Dune", true, false}, {"Diary", true, true}, {"Wishlist", false, false}})
        awaitTask(onB.post("/api/books",
                           ordered_json{{"title", title}, {"owned", owned}, {"private", secret}}));
    ApiService::PeerConnection c;
    c.name = QStringLiteral("Library B");
    c.url = urlB;
    ASSERT_EQ(awaitTask(api->connectPeer(c)).statusCode, 200);
    // Without this B would still hold A as pending when the sync asks for its books.
    approveOnB();

    std::vector<protocol::CoreCatalogChangedEvent> events;
    auto stream = native::subscribeCatalogChanges();
    stream.listen([&](const protocol::CoreCatalogChangedEvent& e) { events.push_back(e); });
    QElapsedTimer subscribing;
    subscribing.start();
    // Subscribing finishes later, through the event loop. A sync started before that could send
    // its event with nobody listening.
    while (!stream.isSubscribed() && subscribing.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(stream.isSubscribed());
    const ApiResponse answer = awaitTask(api->syncPeer(urlB));
    EXPECT_EQ(answer.statusCode, 200) << answer.data.dump();
    QElapsedTimer timer;
    timer.start();
    // The event may arrive after the sync has returned, so the loop is kept turning for up to 5
    // seconds.
    while (events.empty() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // One sync must give one event, not one for each book.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].peerLibraryUuid, "library-b");

    // The local side alone (as when not on the local network) pulls B's public books.
    const ApiResponse local = awaitTask(api->syncPeer(urlB, true));
    EXPECT_EQ(local.data["books"], 1);
    stream.cancel();
}

TEST_P(PeerConnect, APeersNewAvatarArrivesWithTheNextSync)
{
    ApiService::PeerConnection c;
    c.name = QStringLiteral("Library B");
    c.url = urlB;
    ASSERT_EQ(awaitTask(api->connectPeer(c)).statusCode, 200);
    approveOnB();

    // The service over the core's own stream, counting what it asks of the core.
    std::vector<protocol::CoreProfileChangedEvent> events;
    int pulls = 0;
    // Starts from the real calls and wraps two of them, so the service still works against the
    // core while the test counts.
    AvatarSyncService::Calls calls = AvatarSyncService::Calls::core();
    // The original is copied out first and captured by value. Calling calls.subscribe from inside
    // its own replacement would recurse without end.
    const auto subscribe = calls.subscribe;
    calls.subscribe = [&, subscribe](auto onEvent, auto onError) {
        subscribe(
            [&, onEvent](const protocol::CoreProfileChangedEvent& e) {
                events.push_back(e);
                onEvent(e);
            },
            onError);
    };
    const auto pull = calls.pullAvatar;
    calls.pullAvatar = [&, pull](std::int32_t peerId) {
        // Counts when a pull starts, not when it is done; that is why the stored avatar is waited
        // for separately below.
        ++pulls;
        return pull(peerId);
    };
    AvatarSyncService avatars(calls);
    avatars.start();
    // The second start must not subscribe again, or each change would be seen twice.
    avatars.start();
    const auto waitFor = [](const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    };
    // The first sync brings B's profile as it is; what counts is the change after it.
    ASSERT_EQ(awaitTask(api->syncPeer(urlB)).statusCode, 200);
    // Lets the first sync settle: the counts agree once each event seen so far has led to its
    // pull. The result is ignored, since this step clears the ground and checks nothing.
    waitFor([&] { return pulls == int(events.size()) && !events.empty(); });
    // From here on the counts belong to the avatar change alone.
    events.clear();
    pulls = 0;

    const ordered_json avatar = {{"style", "fox"}, {"color", "#FF8800"}};
    ASSERT_EQ(
        awaitTask(onB.put("/api/profile", ordered_json{{"avatar_config", avatar}})).statusCode,
        200);
    ASSERT_EQ(awaitTask(api->syncPeer(urlB)).statusCode, 200);
    ASSERT_TRUE(waitFor([&] { return pulls == 1; }));
    ASSERT_EQ(events.size(), 1u) << "one event for one change, however often start is called";
    EXPECT_THAT(events[0].changed, ::testing::ElementsAre("avatar_config"));
    const auto peers = peersOf(server);
    ASSERT_EQ(peers.size(), 1u);
    ASSERT_TRUE(waitFor([&] { return !peersOf(server)[0]["avatar_config"].is_null(); }));
    // Key order is the store's own.
    EXPECT_EQ(nlohmann::json::parse(peersOf(server)[0]["avatar_config"].get<std::string>()),
              nlohmann::json::parse(avatar.dump()));

    // The same profile again changes nothing and pulls nothing.
    ASSERT_EQ(awaitTask(api->syncPeer(urlB)).statusCode, 200);
    // Gives a stray event the chance to arrive before the counts are checked.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(pulls, 1);
}

TEST_P(PeerConnect, BorrowRequestsAnswer409AndFollowTheLendersDecision)
{
    ApiService::PeerConnection c;
    c.name = QStringLiteral("Library B");
    c.url = urlB;
    ASSERT_EQ(awaitTask(api->connectPeer(c)).statusCode, 200);
    approveOnB();
    const HttpResponse book = awaitTask(
        onB.post("/api/books", ordered_json{{"title", "Dune"}, {"isbn", "9780441013593"}}));
    // The new book's id is read from either shape of answer, at the top or under "book".
    const auto bookId = book.data.contains("id") ? book.data["id"] : book.data["book"]["id"];
    awaitTask(onB.post("/api/copies", ordered_json{{"book_id", bookId}}));

    const QString isbn = QStringLiteral("9780441013593");
    EXPECT_EQ(awaitTask(api->requestBookByUrl(urlB, isbn, "Dune")).statusCode, 200);
    // The same book asked for twice: the second request gets 409, and B must hold a single
    // request, as checked below.
    const ApiResponse again = awaitTask(api->requestBookByUrl(urlB, isbn, "Dune"));
    EXPECT_EQ(again.statusCode, 409);
    EXPECT_EQ(again.data["error"], "already_requested");

    const auto incoming = awaitTask(onB.get("/api/peers/requests")).data;
    ASSERT_EQ(incoming.size(), 1u);
    awaitTask(onB.put(QStringLiteral("/api/peers/requests/%1").arg(incoming[0]["id"].get<int>()),
                      ordered_json{{"status", "accepted"}}));
    // B's decision doesn't show in A's list by itself; this call asks B for it and updates A's own
    // record.
    awaitTask(api->syncOutgoingRequests());
    const ApiResponse outgoing = awaitTask(api->getOutgoingRequests());
    ASSERT_EQ(outgoing.data.size(), 1u);
    EXPECT_EQ(outgoing.data[0]["status"], "accepted");

    // A's own book without a copy cannot be offered.
    const HttpResponse mine = awaitTask(server.post("/api/books", ordered_json{{"title", "Ubik"}}));
    const auto mineId = mine.data.contains("id") ? mine.data["id"] : mine.data["book"]["id"];
    const std::int64_t peerId = peersOf(server)[0]["id"].get<std::int64_t>();
    const ApiResponse offer = awaitTask(api->offerLoanToPeer(peerId, mineId.get<std::int64_t>()));
    EXPECT_EQ(offer.statusCode, 409);
}

TEST_P(PeerConnect, SyncBacksOffAnUnreachablePeer)
{
    LogCapture log;
    ApiService::PeerConnection c;
    c.name = QStringLiteral("Gone");
    c.url = QStringLiteral("http://127.0.0.3:9");
    // The row is written straight through A's local API, because a handshake with an address where
    // nobody answers would not save it.
    ASSERT_EQ(awaitTask(server.post("/api/peers/connect",
                                    ordered_json{{"name", "Gone"}, {"url", "http://127.0.0.3:9"}}))
                  .statusCode,
              201);
    // The service reads the time through a lambda that refers to this variable, so moving it
    // forward replaces half an hour of real waiting.
    QDateTime now(QDate(2024, 5, 1), QTime(12, 0));
    SyncService sync(
        *api, [] { return false; }, {}, [&] { return now; });
    const QString url = QStringLiteral("http://127.0.0.3:9");

    // The waits in seconds after each failure in a row: they grow from 30 to 1800 and then stay
    // there, so the fifth equals the fourth.
    const int expected[] = {30, 120, 600, 1800, 1800};
    for (int i = 0; i < 5; ++i) {
        const QDateTime start = now;
        awaitTask(sync.syncAllPeers());
        const auto entry = sync.backoffFor(url);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->failureCount, i + 1);
        EXPECT_EQ(start.secsTo(entry->nextAttempt), expected[i]) << "failure " << i + 1;
        // Within the wait the peer is skipped.
        now = start.addSecs(expected[i] - 1);
        awaitTask(sync.syncAllPeers());
        EXPECT_EQ(sync.backoffFor(url)->failureCount, i + 1);
        now = entry->nextAttempt;
    }
    // Each of the five rounds has one run inside the wait, hence five skips.
    EXPECT_EQ(log.count(QStringLiteral("Skipping peer Gone")), 5);
}

namespace {

// A main client that lists `peers` peers and takes `delayMs` for each sync.
class StubMain
{
public:
    StubMain(int peers, int delayMs)
        : server_([this, peers, delayMs](httplib::Server& s) {
              // Sixteen threads, well above the limit under test, so that the stub itself never
              // holds the number of running syncs down and hides an excess.
              s.new_task_queue = [] { return new httplib::ThreadPool(16); };
              s.Get("/api/peers", [peers](const httplib::Request&, httplib::Response& res) {
                  ordered_json data = ordered_json::array();
                  for (int i = 0; i < peers; ++i)
                      data.push_back({{"id", i},
                                      {"name", "Stub"},
                                      {"url", "http://10.0.0.1:" + std::to_string(1000 + i)}});
                  res.set_content(ordered_json{{"data", data}}.dump(), "application/json");
              });
              s.Post("/api/peers/sync_by_url",
                     [this, delayMs](const httplib::Request&, httplib::Response& res) {
                         // The increment and the reading are one atomic step, so each request
                         // knows how many were running when it came in.
                         const int now = ++inFlight_;
                         int seen = maxInFlight_.load();
                         // Raises the maximum without a lock. A failed exchange loads the current
                         // value into seen: with now at 3, if another thread has stored 4
                         // meanwhile, seen becomes 4 and the loop ends without lowering it. A
                         // failure without cause simply tries again.
                         while (now > seen && !maxInFlight_.compare_exchange_weak(seen, now)) {
                         }
                         // The request counts as running while it sleeps, which makes syncs
                         // overlap whenever the service allows it.
                         std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                         --inFlight_;
                         res.set_content(R"({"success":true})", "application/json");
                     });
          })
    {
    }
    QString base() const { return server_.base(); }
    int maxInFlight() const { return maxInFlight_; }
    int syncs() const { return server_.hits("/api/peers/sync_by_url"); }

private:
    // Declared ahead of the server, so the counters exist before its handlers can run and outlast
    // it when the stub is destroyed.
    std::atomic<int> inFlight_{0};
    std::atomic<int> maxInFlight_{0};
    LoopbackServer server_;
};

QCoro::Task<QStringList> onWifi()
{
    co_return QStringList{QStringLiteral("wifi")};
}

// Needs no core: the stub plays the local API, so the lighter fixture will do.
class SyncServiceLimits : public ApiServiceTest
{
};

} // namespace

TEST_F(SyncServiceLimits, FiftyPeersNeverMoreThanFourSyncsInFlightAndOneRunAtATime)
{
    StubMain stub(50, 20);
    ApiService api(AuthService(), stub.base());
    SyncService sync(
        api, [] { return true; }, &onWifi);
    // The task starts running as soon as it is made, so the first run is already under way when
    // the second call comes.
    auto first = sync.syncAllPeers();
    // A second call while the first runs returns at once.
    awaitTask(sync.syncAllPeers());
    awaitTask(std::move(first));
    // Fifty, not a hundred: the second call must not have synced anything.
    EXPECT_EQ(stub.syncs(), 50);
    EXPECT_LE(stub.maxInFlight(), SyncService::kMaxConcurrentSyncs);
    // Without this lower bound a service that syncs one peer after another would pass too.
    EXPECT_GE(stub.maxInFlight(), 2);
}

TEST_P(PeerConnect, DirectCallsToAnotherInstallation)
{
    // Pairing with B's offer: A's core links B, unconfirmed, with the check code of the pairing.
    const HttpResponse offer =
        awaitTask(onB.post("/api/devices/pairing/offer", ordered_json{{"device_name", "Office"}}));
    const ordered_json joined = awaitTask(ApiService::sendPairingCode(
        QString::fromStdString(offer.data["code"].get<std::string>()), QStringLiteral("Laptop"),
        urlB, QStringLiteral("Office"), QStringLiteral("library-a")));
    EXPECT_THAT(joined.value("check_code", std::string()),
                ::testing::MatchesRegex("[0-9]{3} [0-9]{3}"))
        << joined.dump();

    // B's listener serves no export: a copy travels sealed over a pairing made for it.
    HttpClient listenerB(urlB);
    HttpRequest exportRequest = HttpRequest::make("GET", QStringLiteral("/api/export"));
    // Accepts any status, so that the expected 404 comes back as an answer to compare and not as
    // an error.
    exportRequest.acceptStatus = [](int) { return true; };
    EXPECT_EQ(awaitTask(listenerB.send(std::move(exportRequest))).statusCode, 404);

    EXPECT_EQ(awaitTask(ApiService::fetchPeerLibraryUuid(urlB)), QStringLiteral("library-b"));
    EXPECT_TRUE(awaitTask(ApiService::checkPeerConnectivity(urlB)));
    // A relay address can't be reached directly, so the check must say no and not throw.
    EXPECT_FALSE(awaitTask(ApiService::checkPeerConnectivity(QStringLiteral("relay://x"))));
}

TEST_P(PeerConnect, TheListenerTakesAnotherPortWhenItsOwnIsTaken)
{
    // SetUp has already started A's listener; it has to go first, so that the call below really
    // opens a new one.
    awaitTask(server.deleteResource("/api/devices/listener"));
    LoopbackServer squatter([](httplib::Server&) {});
    // Asks for the very port the other server holds. The call must settle on a different one and
    // return it, not fail.
    const auto port = awaitTask(api->startPeerListener(squatter.port()));
    ASSERT_TRUE(port.has_value());
    EXPECT_NE(*port, squatter.port());
    // The port returned must also be the one the core reports, since that is what other libraries
    // are told.
    EXPECT_EQ(awaitTask(server.get("/api/devices/listener")).data["port"], *port);
}
