// A library's catalogue page from its sources: the stored copy first, the hub's copy, the library
// on the local network (page 0, then the rest in one fetch), paging with its tries and bounds, and
// the local address of a relay library, which counts only with the saved UUID and pinned key.

#include "peer_catalogue_fixture.h"

#include <thread>

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

class PeerCatalogueSources : public PeerCatalogueTest
{
protected:
    void SetUp() override
    {
        PeerCatalogueTest::SetUp();
        // The keys are B's real ones, read from its own configuration. They are pinned when B is
        // saved as a relay library and shown again when it is discovered on the local network.
        const ordered_json config = awaitTask(onB.get("/api/config")).data;
        signingKeyB = QString::fromStdString(config["ed25519_public_key"].get<std::string>());
        agreementKeyB = QString::fromStdString(config["x25519_public_key"].get<std::string>());
    }

    // B saved in A with its UUID, keys and mailbox and no address: reached through the relay.
    std::int64_t saveBAsRelay()
    {
        // Both sides need a mailbox before B is saved, since B's mailbox id and write token are
        // read from its configuration afterwards. The checks here are EXPECT because ASSERT cannot
        // be used in a function that returns a value.
        EXPECT_TRUE(awaitTask(api->setupRelay(hub->url())).isSuccess());
        EXPECT_TRUE(awaitTask(onB.post("/api/peers/relay/setup",
                                       ordered_json{{"relay_url", hub->url().toStdString()}}))
                        .isSuccess());
        const ordered_json configB = awaitTask(onB.get("/api/config")).data;
        mailboxB = QString::fromStdString(configB["mailbox_id"].get<std::string>());
        ApiService::PeerConnection c;
        c.name = QStringLiteral("Library B");
        c.libraryUuid = QStringLiteral("library-b");
        c.ed25519PublicKey = signingKeyB;
        c.x25519PublicKey = agreementKeyB;
        c.relayUrl = QString::fromStdString(configB["relay_url"]);
        c.mailboxId = mailboxB;
        c.relayWriteToken = QString::fromStdString(configB["relay_write_token"]);
        // No address is set on the connection, so A's record has an empty url until a local
        // address is found for B.
        const ApiResponse saved = awaitTask(api->connectPeer(c));
        EXPECT_EQ(saved.statusCode, 201) << saved.data.dump();
        return saved.data.value("id", std::int64_t(0));
    }
    // Asks A's core anew on each call, so a change the session wrote back is seen. An unknown id
    // gives a null value.
    ordered_json recordOf(std::int64_t peerId)
    {
        const ordered_json peers = awaitTask(server.get("/api/peers")).data["data"];
        for (const auto& peer : peers)
            if (peer["id"] == peerId)
                return peer;
        return {};
    }
    // A client of A's local API that reaches other libraries itself (no proxy of the core), for
    // the stand-ins that do not speak the peer protocol.
    ApiService& directClient()
    {
        // Made on first use and kept for the whole test, so several sessions in one test share it.
        if (!direct)
            direct = std::make_unique<ApiService>(
                AuthService(), QStringLiteral("http://127.0.0.1:%1").arg(ApiService::httpPort()));
        return *direct;
    }
    // The node id is what the hub's copy is asked by, so only tests about that copy pass one.
    static PeerCatalogueSession::Args argsFor(std::int64_t id, QString url,
                                              std::optional<QString> node = std::nullopt)
    {
        return {.peerId = id,
                .name = QStringLiteral("Library B"),
                .url = std::move(url),
                .nodeId = std::move(node)};
    }

    void TearDown() override
    {
        // The session may still use the direct client, so it goes first. The base class resets the
        // session again, which does nothing by then.
        session.reset();
        direct.reset();
        PeerCatalogueTest::TearDown();
    }

    QString signingKeyB;
    QString agreementKeyB;
    QString mailboxB;
    std::unique_ptr<ApiService> direct;
};

INSTANTIATE_TEST_SUITE_P(Bridge, PeerCatalogueSources, ::testing::Values(true));

} // namespace

TEST_P(PeerCatalogueSources, StoredCopyShowsBeforeTheLibraryIsAskedThenTheLibraryReplacesIt)
{
    // Three live books against 30 stored ones: the size alone tells which source is on screen.
    for (const char* title : {"Dune", "Emma", "Ulysses"})
        addOnB(title);
    const auto peerB = saveBOnLan();
    storeCopy(peerB, 30);

    std::vector<std::size_t> shownWhenAsked;
    makeSession(argsFor(peerB, urlB), [&](PeerCatalogueSession::Deps& deps) {
        // Notes how many books are shown at the moment the library is first contacted, then makes
        // the real check so that the load goes on as usual.
        deps.probe = [&](QString url, int timeoutMs) -> QCoro::Task<bool> {
            shownWhenAsked.push_back(session->books().size());
            co_return co_await ApiService::checkPeerConnectivity(url, timeoutMs);
        };
    });
    startAndLoad();

    ASSERT_FALSE(shownSizes.empty());
    EXPECT_EQ(shownSizes.front(), 30) << "the stored copy came first";
    // One entry of 30 proves two things: the library was checked just once, and the stored copy
    // was already up by then.
    EXPECT_THAT(shownWhenAsked, ::testing::ElementsAre(30u));
    EXPECT_TRUE(session->isOnline());
    // A stored copy is always refreshed in full, and the whole catalogue is stored again.
    ASSERT_TRUE(
        waitFor([&] { return session->books().size() == 3 && !session->cacheSaveRunning(); }));
    EXPECT_EQ(titleAt(0), "Dune");
    EXPECT_FALSE(session->isRefreshingInBackground());
    EXPECT_TRUE(waitFor([&] { return storedTitles(urlB).size() == 3; }));
}

TEST_P(PeerCatalogueSources, ALibraryThatForbidsKeepingItsCatalogueIsShownButKeptNowhere)
{
    for (const char* title : {"Dune", "Emma", "Ulysses"})
        addOnB(title);
    // B's user switched "allow library caching" off, after A had kept a copy.
    awaitTask(onB.put("/api/profile", nlohmann::ordered_json{{"enabled_modules", {"network"}}}));
    const auto peerB = saveBOnLan();
    // Seeds a copy from before the ban, so that the test can see it removed and not merely left
    // unwritten.
    storeCopy(peerB, 30);

    makeSession(argsFor(peerB, urlB));
    startAndLoad();
    EXPECT_TRUE(
        waitFor([&] { return session->books().size() == 3 && session->catalogueNotKept(); }));
    // A save started by mistake would need a moment to show, so the checks wait for it.
    pauseFor(200);
    EXPECT_FALSE(session->cacheSaveRunning());
    EXPECT_TRUE(storedTitles(urlB).empty()) << "the copy kept before goes too";

    // Opened again while B is out of reach: nothing to show, and the page knows why.
    session.reset();
    // The probe fails without asking B, so this session can learn nothing from the library. The
    // reason for the empty page must have been remembered from the visit before.
    makeSession(argsFor(peerB, urlB), [](PeerCatalogueSession::Deps& deps) {
        deps.probe = [](QString, int) -> QCoro::Task<bool> { co_return false; };
    });
    startAndLoad();
    EXPECT_TRUE(session->books().empty());
    EXPECT_FALSE(session->isOnline());
    EXPECT_TRUE(session->catalogueNotKept());
}

TEST_P(PeerCatalogueSources, TheLibraryIsAskedOnEveryConnectionButAMobileOneOrNone)
{
    addOnB("Dune");
    const auto peerB = saveBOnLan();
    caching = false; // each page shows only what it reached
    // B is up in every case, so the kind of connection alone decides whether it is asked and
    // whether the page is online.
    const struct
    {
        const char* name;
        ConnectionKind kind;
        bool asked;
    } cases[] = {
        {"wi-fi", ConnectionKind::wifi, true},
        {"ethernet", ConnectionKind::ethernet, true},
        // What the system reports without NetworkManager: connected, medium not named.
        {"unknown medium", ConnectionKind::unknown, true},
        {"mobile", ConnectionKind::mobile, false},
        {"no network", ConnectionKind::none, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int probes = 0;
        session.reset();
        makeSession(argsFor(peerB, urlB), [&](PeerCatalogueSession::Deps& deps) {
            deps.connectionKinds = [kind = c.kind]() -> QCoro::Task<QList<ConnectionKind>> {
                co_return QList<ConnectionKind>{kind};
            };
            // Counts the calls and passes them on to the real check, so the online state still
            // comes from B itself.
            deps.probe = [&probes](QString url, int timeoutMs) -> QCoro::Task<bool> {
                ++probes;
                co_return co_await ApiService::checkPeerConnectivity(url, timeoutMs);
            };
        });
        startAndLoad();
        // Exactly one check where asking is allowed; a second one would fail here as well.
        EXPECT_EQ(probes, c.asked ? 1 : 0);
        EXPECT_EQ(session->isOnline(), c.asked);
    }
}

TEST_P(PeerCatalogueSources, HubListStaysWhenTheLibraryCountsAsManyBooks)
{
    // The hub's list has 35 books. A live count of 35 is a tie and keeps it, while 36 is more than
    // the hub knows and replaces it.
    struct Case
    {
        int onB;
        bool keptHubList;
    };
    const auto peerB = saveBOnLan();
    // Without a stored copy, the first books on screen can only be the hub's.
    caching = false;
    hubEntries = hubBooks(35, "Hub");
    for (const Case c : {Case{35, true}, Case{36, false}}) {
        SCOPED_TRACE(c.onB);
        // Books stay on B between the cases: the first round adds 35, the second only "Live 35".
        const int before = int(awaitTask(onB.get("/api/books")).data["books"].size());
        for (int i = before; i < c.onB; ++i)
            addOnB("Live " + std::to_string(i));
        // The library is asked only once the hub's copy is on screen.
        makeSession(argsFor(peerB, urlB, QStringLiteral("library-b")),
                    [&](PeerCatalogueSession::Deps& deps) {
                        deps.subscribe = false;
                        deps.probe = [&](QString url, int timeoutMs) -> QCoro::Task<bool> {
                            // Waits at most 500 times 10 ms, about 5 s, for the hub's list.
                            // Without this the library could answer first and there would be no
                            // list to keep.
                            for (int i = 0; i < 500 && session->books().empty(); ++i)
                                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                            co_return co_await ApiService::checkPeerConnectivity(url, timeoutMs);
                        };
                    });
        startAndLoad();
        ASSERT_TRUE(waitFor([&] { return !session->isRefreshingInBackground(); }));
        pauseFor(300);
        EXPECT_EQ(session->showingHubCatalog(), c.keptHubList);
        // The size is 35 or 36 by design, so it cannot show which list won at the tie; the title
        // of the first book does.
        EXPECT_EQ(session->books().size(), std::size_t(c.onB));
        EXPECT_EQ(titleAt(0), c.keptHubList ? "Hub 0" : "Live 0");
        EXPECT_THAT(hubAsked, ::testing::Contains(QStringLiteral("library-b")));
        session.reset();
    }
}

TEST_P(PeerCatalogueSources, WholeCatalogueWithoutBooksEmptiesOnlyWhenItsTotalIsZero)
{
    struct Case
    {
        // The total the library announces next to an empty list of books.
        int total;
        std::size_t shown;
    };
    for (const Case c : {Case{0, 0}, Case{12, 12}}) {
        SCOPED_TRACE(c.total);
        // The whole catalogue always comes back without books, while the pages hold as many as the
        // total says. With a total of 12 the two answers contradict each other, and the pages must
        // win.
        StandInLibrary library([&](std::optional<int> page, httplib::Response& res) {
            if (!page) {
                res.set_content(
                    ordered_json{{"books", ordered_json::array()}, {"total", c.total}}.dump(),
                    "application/json");
                return;
            }
            const int from = *page * 20;
            // With a total of 12, page 0 gets min(20, 12) = 12 books and page 1 gets max(0, 12 -
            // 20) = 0.
            const int count = std::max(0, std::min(20, c.total - from));
            res.set_content(R"({"books":)" + StandInLibrary::books(from, count) + R"(,"total":)" +
                                std::to_string(c.total) + "}",
                            "application/json");
        });
        const auto peer = savePeerAt(library.url());
        // 30 stored books match neither expected size, so a copy left on screen would be noticed.
        storeCopy(peer, 30);
        makeSession(argsFor(peer, library.url()), {}, &directClient());
        startAndLoad();
        ASSERT_TRUE(waitFor([&] { return !session->isRefreshingInBackground(); }));
        EXPECT_EQ(session->books().size(), c.shown);
        EXPECT_TRUE(session->allLoaded());
        if (c.total == 0) {
            EXPECT_TRUE(waitFor([&] { return storedTitles(library.url()).empty(); }))
                << "an empty library is stored as empty";
            // A total of zero is the library's word that there is nothing, so no further page is
            // asked.
            EXPECT_EQ(library.pageRequests(1), 0);
        } else {
            EXPECT_EQ(titleAt(11), "Book 11");
        }
        session.reset();
    }
}

TEST_P(PeerCatalogueSources, FailingPageIsTriedThreeTimesThenOnlyWhenScrollingAfterAPause)
{
    // Read on the listener's threads and changed by the test, hence atomic.
    std::atomic<bool> failing{true};
    StandInLibrary library([&](std::optional<int> page, httplib::Response& res) {
        // The whole fetch fails throughout, which leaves only paging; page 1 fails until the test
        // lets it through, while the other pages work.
        if (!page || (*page == 1 && failing)) {
            res.status = 500;
            return;
        }
        // Three pages of 20 make the 60 announced, so pages 0 and 1 say there is more and page 2
        // does not.
        res.set_content(R"({"books":)" + StandInLibrary::books(*page * 20, 20) +
                            R"(,"total":60,"has_more":)" + (*page < 2 ? "true" : "false") + "}",
                        "application/json");
    });
    caching = false;
    makeSession(argsFor(savePeerAt(library.url()), library.url()), {}, &directClient());
    startAndLoad();
    ASSERT_EQ(session->books().size(), 20u);
    // The pages may be judged only after the whole fetch has been tried, since it runs by itself
    // after the first page.
    ASSERT_TRUE(waitFor([&] { return library.pageRequests(StandInLibrary::kWhole) == 1; }));
    pauseFor(200);
    EXPECT_EQ(library.pageRequests(1), 0)
        << "after the whole fetch failed, pages wait for scrolling";
    ASSERT_TRUE(session->hasMore());

    // Not awaited: the tries wait on the test's clock, which only this thread moves, so awaiting
    // here would never end.
    runDetached(session->loadMoreBooks());
    ASSERT_TRUE(waitFor([&] { return library.pageRequests(1) == 1; }));
    // Lets the failed answer arrive and the retry timer be set before the clock moves; a timer set
    // later would be due later than expected.
    pauseFor(100);
    advance(999);
    EXPECT_EQ(library.pageRequests(1), 1) << "the second try waits a second";
    advance(1);
    ASSERT_TRUE(waitFor([&] { return library.pageRequests(1) == 2; }));
    pauseFor(100);
    // The wait doubles: 1 s before the second try, 2 s before the third.
    advance(2000);
    ASSERT_TRUE(waitFor([&] { return library.pageRequests(1) == 3; }));
    ASSERT_TRUE(waitFor([&] { return !session->isLoadingMore(); }));
    // Adds 6 s, which puts the clock 9 s past the first try; no timer due in that time may ask for
    // the page.
    advance(10000 - 4000);
    pauseFor(100);
    EXPECT_EQ(library.pageRequests(1), 3) << "three tries, then nothing asks on its own";
    EXPECT_TRUE(session->hasMore());

    failing = false;
    // Can be awaited now, because the first try succeeds and no retry has to wait for the clock.
    awaitTask(session->loadMoreBooks());
    EXPECT_EQ(library.pageRequests(1), 4) << "scrolling asks again after the pause";
    EXPECT_EQ(session->books().size(), 40u);
}

TEST_P(PeerCatalogueSources, PagesThatAlwaysSayMoreStopPastTheTotal)
{
    // The failing whole fetch leaves only the pages, and these say there is more whatever the
    // total of 30 suggests. Trusting has_more alone would page without end.
    StandInLibrary library([&](std::optional<int> page, httplib::Response& res) {
        if (!page) {
            res.status = 503;
            return;
        }
        res.set_content(R"({"books":)" + StandInLibrary::books(*page * 20, 20) +
                            R"(,"total":30,"has_more":true})",
                        "application/json");
    });
    caching = false;
    makeSession(argsFor(savePeerAt(library.url()), library.url()), {}, &directClient());
    startAndLoad();
    ASSERT_TRUE(waitFor([&] { return library.pageRequests(StandInLibrary::kWhole) == 1; }));
    pauseFor(200);
    // The open search pages through everything the whole fetch did not bring.
    awaitTask(session->loadAllRemainingBooks(true));
    // Pages 0 to 3 bring 4 times 20 = 80 books, which reaches the bound, so page 4 is never
    // requested.
    EXPECT_EQ(session->books().size(), 80u) << "30 announced + 50";
    EXPECT_FALSE(session->hasMore());
    EXPECT_EQ(library.pageRequests(4), 0);
    // The end holds for scrolling too, not only for the search that reached it.
    awaitTask(session->loadMoreBooks());
    EXPECT_EQ(library.pageRequests(4), 0);
}

TEST_P(PeerCatalogueSources, PagingStopsAtItsBoundWhateverTotalTheLibraryAnnounces)
{
    // A library that announces a million books and always has more.
    StandInLibrary library([&](std::optional<int> page, httplib::Response& res) {
        if (!page) {
            res.status = 503;
            return;
        }
        res.set_content(R"({"books":)" + StandInLibrary::books(*page * 20, 20) +
                            R"(,"total":1000000,"has_more":true})",
                        "application/json");
    });
    caching = false;
    // A bound taken from the announced total would be a million and more, so here the fixed one
    // has to stop the paging. It is lowered to 100 to be reached after five pages, 0 to 4.
    makeSession(
        argsFor(savePeerAt(library.url()), library.url()),
        [](PeerCatalogueSession::Deps& deps) { deps.maxPagedBooks = 100; }, &directClient());
    startAndLoad();
    ASSERT_TRUE(waitFor([&] { return library.pageRequests(StandInLibrary::kWhole) == 1; }));
    pauseFor(200);
    awaitTask(session->loadAllRemainingBooks(true));
    EXPECT_EQ(session->books().size(), 100u);
    EXPECT_FALSE(session->hasMore());
    awaitTask(session->loadMoreBooks());
    EXPECT_EQ(library.pageRequests(5), 0);
}

TEST_P(PeerCatalogueSources, RelayLibraryMovesToTheLocalNetworkOnlyWithItsUuidAndPinnedKey)
{
    // Each case is one sighting on the local network under B's name; libraryId and sameKey say how
    // much of B's identity it shows.
    struct Case
    {
        const char* name;
        std::optional<QString> libraryId;
        bool sameKey;
        bool moves;
    };
    // The case that moves must stay last: B is saved once for all of them, and the move writes a
    // local address into that record, while the others expect it to be empty.
    const Case cases[] = {
        {"name only", std::nullopt, false, false},
        {"uuid with another key", QStringLiteral("library-b"), false, false},
        {"uuid and key", QStringLiteral("library-b"), true, true},
    };
    const auto peerB = saveBAsRelay();
    addOnB("Persuasion");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Listens on another loopback address and answers every request for books with "Not B", so
        // using it by mistake would show on the page as well as in its hits.
        StandInLibrary impostor(
            [](std::optional<int>, httplib::Response& res) {
                res.set_content(R"({"books":[{"id":1,"title":"Not B"}],"total":1})",
                                "application/json");
            },
            "127.0.0.3");
        DiscoveredPeer seen;
        seen.name = QStringLiteral("Library B");
        // Only the case that should move points to B's real listener; the other sightings lead to
        // the impostor.
        seen.host = c.moves ? QStringLiteral("127.0.0.2") : QStringLiteral("127.0.0.3");
        seen.port = c.moves ? QUrl(urlB).port() : impostor.port();
        seen.libraryId = c.libraryId;
        // The wrong key is 64 times the letter e, so it differs from the key pinned when B was
        // saved.
        seen.ed25519PublicKey = c.sameKey ? signingKeyB : QString(64, QLatin1Char('e'));
        discovered = {seen};
        LogCapture logs;
        makeSession({.peerId = peerB,
                     .name = QStringLiteral("Library B"),
                     .url = QStringLiteral("relay://") + mailboxB,
                     .nodeId = QStringLiteral("library-b")},
                    [](PeerCatalogueSession::Deps& deps) { deps.subscribe = false; });
        startAndLoad();
        if (c.moves) {
            EXPECT_EQ(session->lanUrl(), urlB);
            EXPECT_TRUE(session->isOnline());
            // The address is also written to A's record, not only used by this session.
            EXPECT_EQ(recordOf(peerB)["url"], urlB.toStdString());
            ASSERT_TRUE(waitFor([&] { return session->books().size() == 1; }));
            EXPECT_EQ(titleAt(0), "Persuasion");
            EXPECT_EQ(logs.count(QStringLiteral("relay→LAN")), 1) << "saved once";
        } else {
            // Every request is counted, even the reachability check, so zero means the sighting
            // was turned down on its identity alone, before any contact.
            EXPECT_EQ(impostor.hits(), 0) << "nothing is asked of it";
            EXPECT_FALSE(session->lanUrl());
            EXPECT_FALSE(session->isOnline());
            EXPECT_EQ(recordOf(peerB)["url"], "");
            // The refused sighting must leave the saved identity as it was.
            EXPECT_EQ(recordOf(peerB)["library_uuid"], "library-b");
        }
        session.reset();
    }
}

TEST_P(PeerCatalogueSources, UnsavedInstallationWritesNothingBack)
{
    addOnB("Middlemarch");
    const int peersBefore = int(awaitTask(server.get("/api/peers")).data["data"].size());
    // Id 0 stands for a library that has no record in A.
    makeSession(argsFor(0, urlB));
    startAndLoad();
    ASSERT_TRUE(waitFor([&] { return session->books().size() == 1; }));
    // The session learns the UUID from the library's answer, so it has something it could save,
    // and the checks below show that it does not.
    EXPECT_EQ(session->libraryUuid(), QStringLiteral("library-b"));
    // Gives a write-back time to happen before its absence is checked.
    pauseFor(300);
    EXPECT_FALSE(session->cacheSaveRunning());
    EXPECT_EQ(int(awaitTask(server.get("/api/peers")).data["data"].size()), peersBefore);
}

TEST_P(PeerCatalogueSources, CopyStoredWhileTheLibraryAnswersEndsTheLoadingAndTheRefresh)
{
    // The core stores a copy and announces it while the library's answer is on its way (as when
    // its proxy pulls the catalogue to answer a page): the later replacement takes the turn, and
    // the page neither stays on its spinner nor says it is still refreshing.
    struct Case
    {
        const char* name;
        bool storedBefore; // else the first page is the one that waits
    };
    for (const Case c : {Case{"first page", false}, Case{"background refresh", true}}) {
        SCOPED_TRACE(c.name);
        // Picks the request to hold back: the whole catalogue when a stored copy is already shown
        // and refreshed behind it, otherwise page 0, which the first load waits for.
        const int slow = c.storedBefore ? StandInLibrary::kWhole : 0;
        StandInLibrary library([&](std::optional<int> page, httplib::Response& res) {
            // The 400 ms leave time to store the new copy while this answer is under way.
            if (page.value_or(StandInLibrary::kWhole) == slow)
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
            // The late answer has 20 books, the earlier copy 10 and the new one 30, so the size on
            // screen names the source.
            res.set_content(R"({"books":)" + StandInLibrary::books(0, 20) +
                                R"(,"total":20,"has_more":false})",
                            "application/json");
        });
        const auto peer = savePeerAt(library.url());
        if (c.storedBefore)
            storeCopy(peer, 10);
        makeSession(
            argsFor(peer, library.url()),
            [](PeerCatalogueSession::Deps& deps) {
                // With the subscription off, the change is announced only by the call below, at
                // the chosen moment.
                deps.subscribe = false;
                deps.tryDelta = [](std::int32_t) -> QCoro::Task<std::string> {
                    co_return std::string("applied:1");
                };
            },
            &directClient());
        // Started without waiting for the first load, since that load is what must be interrupted.
        session->start();
        ASSERT_TRUE(waitFor([&] { return library.pageRequests(slow) == 1; }));
        storeCopy(peer, 30);
        session->onCatalogChanged({"", std::int32_t(peer), true});
        ASSERT_TRUE(waitFor([&] {
            return !session->isLoading() && !session->isRefreshingInBackground() &&
                   session->books().size() == 30;
        })) << "loading "
            << session->isLoading() << ", refreshing " << session->isRefreshingInBackground()
            << ", " << session->books().size() << " books";
        // The total has to come from the stored copy too; a 20 here would be the late answer's.
        EXPECT_EQ(session->totalBooks(), 30);
        // Longer than the 400 ms delay, so the late answer has come by the time the size is
        // checked again.
        pauseFor(500);
        EXPECT_EQ(session->books().size(), 30u) << "the superseded answer writes nothing";
        session.reset();
    }
}
