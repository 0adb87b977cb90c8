// A library reached only through its relay mailbox, over a real hub: the manifest and pages of 50,
// the stored hash that saves every page, a cut fetch that is shown but never stored, polling while
// no manifest comes, an unreachable mailbox, and the delta cursor kept until a whole catalogue
// was stored.

#include "peer_catalogue_fixture.h"

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// Runs B behind a real hub with no direct address. relayB comes first in a test: it fills peerB
// and address, which the hash and stored-copy checks use.
class PeerCatalogueRelay : public PeerCatalogueTest
{
protected:
    void SetUp() override
    {
        PeerCatalogueTest::SetUp();
        // Bounds how long a request through the relay waits for B's reply. The polling test lowers
        // it, because there no reply ever comes.
        qputenv("VELLUMORA_RELAY_REPLY_WAIT_MS", "3000");
    }

    // B with `books` books, reached by relay only; the page's arguments for it.
    PeerCatalogueSession::Args relayB(int books)
    {
        for (int i = 0; i < books; ++i)
            addOnB("Book " + std::to_string(i));
        peerB = connectByRelayOnly();
        // Connecting returns only the id; the mailbox that forms the relay address is read from
        // A's own record of B.
        const ordered_json peers = awaitTask(server.get("/api/peers")).data["data"];
        for (const auto& peer : peers)
            if (peer["id"] == peerB)
                address = QStringLiteral("relay://") +
                          QString::fromStdString(peer["mailbox_id"].get<std::string>());
        return {.peerId = peerB,
                .name = QStringLiteral("Library B"),
                .url = address,
                .hasRelayCredentials = true};
    }
    // B forgets A: the relay carries A's requests, and nothing answers them.
    void silenceB()
    {
        // The first record is A, the one library B has been connected to, so relayB must have run
        // before this.
        const ordered_json theirs = awaitTask(onB.get("/api/peers")).data["data"];
        awaitTask(
            onB.deleteResource(QStringLiteral("/api/peers/%1").arg(theirs[0]["id"].get<int>())));
    }
    std::optional<QString> storedHash()
    {
        // Empty until a whole catalogue has been stored for peerB.
        return prefs().getString(PeerCatalogueSession::catalogHashKey(peerB));
    }

    std::int64_t peerB = 0;
    QString address;
};

INSTANTIATE_TEST_SUITE_P(Bridge, PeerCatalogueRelay, ::testing::Values(true));

} // namespace

TEST_P(PeerCatalogueRelay, CatalogueArrivesInPagesOfFiftyAndIsStoredWhole)
{
    // 120 books make pages of 50, 50 and 20, so the appended pages start at 50 and 100.
    const auto args = relayB(120);
    makeSession(args);
    startAndLoad();
    // Done once the stored copy is written (the snack bar comes last).
    ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }, 30000));
    EXPECT_EQ(session->books().size(), 120u);
    EXPECT_EQ(session->relayTotalBooks(), 120);
    EXPECT_EQ(session->relayLoadedCount(), 120);
    // The first page replaces what was on screen (the preview); the others are appended.
    EXPECT_THAT(appendedAt, ::testing::ElementsAre(50, 100));
    EXPECT_EQ(titleAt(119), "Book 119");
    EXPECT_THAT(messages, ::testing::Contains(QStringLiteral("success: library_synced")));
    EXPECT_EQ(storedTitles(address).size(), 120u);
    ASSERT_TRUE(storedHash());
    EXPECT_FALSE(storedHash()->isEmpty());

    // With the same hash and the books on screen, no page is asked.
    session.reset();
    // These lists belong to the fixture and outlive the session, so the first run's entries must
    // go before the second is measured.
    appendedAt.clear();
    shownSizes.clear();
    makeSession(args, [](PeerCatalogueSession::Deps& deps) {
        deps.tryDelta = [](std::int32_t) -> QCoro::Task<std::string> {
            co_return std::string("nothing_waiting");
        };
    });
    startAndLoad();
    ASSERT_EQ(session->books().size(), 120u) << "the stored copy";
    awaitTask(session->tryRelaySync(false));
    EXPECT_TRUE(session->relayCatalogReady());
    // The count covers pages fetched by this session only. Zero together with a ready catalogue
    // means the hash matched and the manifest was enough.
    EXPECT_EQ(session->relayLoadedCount(), 0) << "no page";
    // A single replacement, by the stored copy, shows that the sync did not redraw the list.
    EXPECT_EQ(shownSizes, std::vector<int>{120});
}

TEST_P(PeerCatalogueRelay, CutFetchIsShownButNeitherStoredNorHashedNorEndsAReset)
{
    const auto args = relayB(120);
    // Ten books titled "Stored" can be told from B's 120 titled "Book", both by number and by
    // title.
    storeCopy(peerB, 10);
    std::vector<std::int64_t> cursorsStored;
    makeSession(args, [&](PeerCatalogueSession::Deps& deps) {
        // The number after the colon is the cursor to keep once the reset is complete; until then
        // it is only pending.
        deps.tryDelta = [](std::int32_t) -> QCoro::Task<std::string> {
            co_return std::string("reset_required:42");
        };
        deps.setDeltaCursor = [&](std::int32_t, std::int64_t cursor) -> QCoro::Task<void> {
            cursorsStored.push_back(cursor);
            co_return;
        };
    });
    // The hub goes away once the first page is on screen.
    QObject::connect(session.get(), &PeerCatalogueSession::booksReplaced, [&] {
        // Only the first relay page matches: 50 books are shown while the loaded count is still 0.
        // The stored copy of 10 does not, so the hub stops after one page and before the second.
        if (session->relayLoadedCount() == 0 && session->isRelayLoading() &&
            session->books().size() == 50)
            hub->stop();
    });
    startAndLoad();
    ASSERT_EQ(session->books().size(), 10u);
    awaitTask(session->deltaSyncThenReload(peerB, false));
    EXPECT_EQ(session->pendingDeltaCursor(), 42);
    // Two waits are needed: before the fetch has begun nothing is loading either, so the second
    // alone could pass too early.
    ASSERT_TRUE(waitFor([&] { return session->relayLoadedCount() > 0; }, 30000));
    ASSERT_TRUE(waitFor([&] { return !session->isRelayLoading(); }, 60000));

    EXPECT_EQ(session->books().size(), 50u) << "the part that came is shown";
    EXPECT_EQ(storedTitles(address).size(), 10u) << "the stored copy stays whole";
    EXPECT_EQ(storedTitles(address).front(), "Stored 0");
    // A hash kept now would let the next sync skip its pages although 70 of the 120 books never
    // came.
    EXPECT_FALSE(storedHash());
    EXPECT_TRUE(cursorsStored.empty());
    EXPECT_EQ(session->pendingDeltaCursor(), 42) << "the reset is not over";
}

TEST_P(PeerCatalogueRelay, PagesStopAtTheirBoundAndSoCutAreNotStored)
{
    const auto args = relayB(120);
    // The bound falls exactly on the end of the second page, so a third request would show up as
    // 120 books.
    makeSession(args, [](PeerCatalogueSession::Deps& deps) { deps.maxPagedBooks = 100; });
    startAndLoad();
    ASSERT_TRUE(waitFor([&] { return session->relayLoadedCount() >= 100; }, 30000));
    ASSERT_TRUE(waitFor([&] { return !session->isRelayLoading(); }, 30000));
    EXPECT_EQ(session->books().size(), 100u) << "two pages of fifty, and no third";
    EXPECT_TRUE(storedTitles(address).empty()) << "a bounded fetch is shown, not kept";
}

TEST_P(PeerCatalogueRelay, ResetCursorIsStoredOnceAWholeCatalogueIsStored)
{
    struct Case
    {
        const char* outcome;
        // A reset to cursor 0 has nothing to keep, so no store is expected.
        std::optional<std::int64_t> kept;
    };
    const auto args = relayB(20);
    for (const Case c : {Case{"reset_required:0", std::nullopt}, Case{"reset_required:42", 42}}) {
        SCOPED_TRACE(c.outcome);
        // The delta hook reads this variable by reference. The start therefore sees a harmless
        // "applied:0", and the reset comes only when the test changes it.
        std::string outcome = "applied:0";
        std::vector<std::int64_t> cursorsStored;
        makeSession(args, [&](PeerCatalogueSession::Deps& deps) {
            deps.subscribe = false;
            deps.tryDelta = [&](std::int32_t) -> QCoro::Task<std::string> {
                std::string answer = outcome;
                co_return answer;
            };
            deps.setDeltaCursor = [&](std::int32_t, std::int64_t cursor) -> QCoro::Task<void> {
                cursorsStored.push_back(cursor);
                co_return;
            };
        });
        startAndLoad();
        ASSERT_TRUE(
            waitFor([&] { return !session->isRelayLoading() && !session->isSyncing(); }, 30000));
        // With the hash of the first load still there, the manifest would match and no whole
        // catalogue would be fetched and stored to end the reset.
        prefs().remove(PeerCatalogueSession::catalogHashKey(peerB));
        // The reset runs the full refresh: offline, the relay brings the whole catalogue.
        outcome = c.outcome;
        awaitTask(session->deltaSyncThenReload(peerB, false));
        ASSERT_TRUE(waitFor(
            [&] {
                return !session->isSyncing() && !session->isRelayLoading() &&
                       session->relayCatalogReady();
            },
            30000));
        // Leaves time for a late or second cursor store, which the exact match below would catch.
        pauseFor(200);
        EXPECT_EQ(session->books().size(), 20u);
        if (c.kept)
            EXPECT_THAT(cursorsStored, ::testing::ElementsAre(*c.kept));
        else
            EXPECT_TRUE(cursorsStored.empty());
        EXPECT_FALSE(session->pendingDeltaCursor());
        // The hooks refer to variables of this round, so the session must go before they do.
        session.reset();
    }
}

TEST_P(PeerCatalogueRelay, WithoutAManifestItPollsEveryFiveSecondsUpToItsLimit)
{
    const auto args = relayB(5);
    silenceB();
    // Every tick waits this long in real time for a reply that never comes, so a short wait keeps
    // the dozen ticks quick.
    qputenv("VELLUMORA_RELAY_REPLY_WAIT_MS", "150");
    caching = false;
    makeSession(args, [](PeerCatalogueSession::Deps& deps) { deps.subscribe = false; });
    LogCapture logs;
    // The session is not started, so the relay sync is the only thing at work on the test's clock.
    awaitTask(session->tryRelaySync(false));
    ASSERT_TRUE(session->polling());
    ASSERT_TRUE(session->isRelayLoading());
    // 20 is only a ceiling against an endless loop; polling should end by itself after 12 rounds.
    for (int i = 0; i < 20 && session->polling(); ++i) {
        // In the first round 4999 ms give no tick and the next millisecond gives the first.
        // Waiting for the request to end keeps the following tick from being skipped.
        advance(4999);
        EXPECT_EQ(session->pollTicks(), i) << "a tick every 5 s";
        advance(1);
        ASSERT_TRUE(waitFor([&] { return !session->pollInFlight(); }, 10000));
    }
    EXPECT_FALSE(session->polling());
    EXPECT_FALSE(session->isRelayLoading());
    EXPECT_EQ(session->pollTicks(), 12) << "5 s to 60 s";
    EXPECT_EQ(logs.count(QStringLiteral("Relay: polling timed out after ~1min")), 1);

    // A manual sync polls for three minutes (ticks that find the last one running are skipped).
    awaitTask(session->tryRelaySync(true));
    ASSERT_TRUE(session->polling());
    // 175 s is 35 periods of 5 s, still inside the 180 s; the next 10 s reach 185 s and pass the
    // limit.
    advance(175000);
    EXPECT_TRUE(session->polling());
    ASSERT_TRUE(waitFor([&] { return !session->pollInFlight(); }, 10000));
    advance(10000);
    ASSERT_TRUE(waitFor([&] { return !session->polling(); }, 10000));
    EXPECT_FALSE(session->isRelayLoading());
    EXPECT_EQ(logs.count(QStringLiteral("Relay: polling timed out after ~3min")), 1);
}

TEST_P(PeerCatalogueRelay, UnreachableMailboxEndsTheRelayAtOnce)
{
    makeSession(relayB(5));
    // With a silent B the hub still takes the request and polling makes sense. Here the mailbox
    // itself cannot be reached, so even a manual sync must end without polling.
    hub->stop();
    awaitTask(session->tryRelaySync(true));
    EXPECT_FALSE(session->isRelayLoading());
    EXPECT_FALSE(session->polling());
    EXPECT_TRUE(session->books().empty());
}
