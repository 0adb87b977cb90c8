// The hub's library search: what a search shows and keeps, the cards by state, and a connection
// request — refused by a scripted answer, accepted by a real second library.

#include "app/services/peers/two_libraries_fixture.h"

#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/network/connections/search_peer_controller.h"

#include <QCoro/QCoroTimer>
#include <QTest>

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// Runs the search page's controller without a scene and records what it asks for. The stage hands
// it callbacks that look up the stage's answer, delayMs and connect at the time of the call, so a
// test may replace these after the controller is built. Queries, opened locations and closing
// results are collected in lists that the tests read afterwards. The last test swaps the scripted
// connection for a real one between two libraries.
struct PeerSearchStage
{
    SnackBarHost snackBars;
    QStringList queries;
    // Each query's answer, and how long it takes to come.
    std::function<ApiResponse(const QString&)> answer = [](const QString&) {
        return ApiResponse::withData(200, QStringLiteral("/api/peers/search"),
                                     ordered_json{{"data", ordered_json::array()}});
    };
    // Without a delay the scripted search does not suspend at all; a test that needs overlapping
    // searches sets its own.
    std::function<int(const QString&)> delayMs = [](const QString&) { return 0; };
    // Has no default: a test that lets a connection request through must set it first, as calling
    // an empty std::function throws.
    std::function<QCoro::Task<ApiResponse>(QString, QString)> connect;
    QList<std::pair<QString, QVariant>> pushed;
    QVariantList closed;
    // Declared last so that it is destroyed first, while the lists and the snack bar its callbacks
    // use still exist.
    std::unique_ptr<SearchPeerController> controller;

    PeerSearchStage()
    {
        // The callbacks hold the stage's address, so the stage must stay where it was built. The
        // source of libraries on the local network is left unset here; the test that needs it
        // builds its own controller.
        controller = std::make_unique<SearchPeerController>(SearchPeerController::Deps{
            .search = [this](QString query) { return scriptedSearch(std::move(query)); },
            .connect = [this](QString name, QString url) { return connect(name, url); },
            .push = [this](QString location,
                           QVariant extra) { return noteNavigation(location, extra); },
            .close = [this](QVariant result) { closed << result; },
            .snackBars = snackBars,
            // The words searched stand in the texts that name them.
            .translate =
                [](const QString& key) {
                    // Lets a test see the searched words put into the text: three typed blanks
                    // give "peer_search_no_match", the space added here and the three blanks, four
                    // spaces in all.
                    return key.endsWith("_no_match") ? key + " {query}" : key;
                },
        });
    }

    QCoro::Task<ApiResponse> scriptedSearch(QString query)
    {
        // Noted before the wait, so the list holds the searches in the order they were started and
        // not in the order they were answered.
        queries << query;
        const int wait = delayMs(query);
        if (wait > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(wait));
        // The answer is made only after the wait, from the query this call was started with.
        co_return answer(query);
    }
    // Notes the location and returns an empty value at once, as if the opened page had closed
    // without a result.
    QCoro::Task<QVariant> noteNavigation(QString location, QVariant extra)
    {
        pushed.push_back({location, extra});
        co_return QVariant();
    }
    // These are the states as the controller words them for its cards, which can differ from the
    // ones in the answer.
    QStringList statuses() const
    {
        QStringList out;
        for (const QVariant& card : controller->results())
            out << card.toMap().value("status").toString();
        return out;
    }
};

// The tests address these by position: 0 is connected, 1 has a request under way, 2 has no status
// and 3 has one the cards have no own state for.
ordered_json hubLibraries()
{
    return ordered_json::array({
        {{"id", 7},
         {"name", "Les Lumières"},
         {"url", "http://10.0.0.7:8080"},
         {"status", "active"}},
        {{"id", 8},
         {"name", "<b>Atelier</b>"},
         {"url", "http://10.0.0.8:8080"},
         {"status", "pending"}},
        {{"name", "Sans statut"}, {"url", "http://10.0.0.9:8080"}},
        {{"name", "Ancienne"}, {"url", "http://10.0.0.10:8080"}, {"status", "revoked"}},
    });
}

ApiResponse hubAnswer(ordered_json libraries)
{
    return ApiResponse::withData(200, QStringLiteral("/api/peers/search"),
                                 ordered_json{{"data", std::move(libraries)}});
}

} // namespace

TEST(PeerSearch, AnEmptyTextSearchesNothingAndBlanksGoOutAsTyped)
{
    PeerSearchStage stage;
    EXPECT_EQ(stage.controller->emptyText(), "peer_search_prompt");
    // Returns before the search callback is reached, so searched() stays false and the page goes
    // on showing its prompt.
    awaitTask(stage.controller->runSearch(QString()));
    EXPECT_TRUE(stage.queries.isEmpty());
    EXPECT_FALSE(stage.controller->loading());
    EXPECT_FALSE(stage.controller->searched());

    awaitTask(stage.controller->runSearch(QStringLiteral("   ")));
    // The blanks are not trimmed: only a text of length zero stops the search.
    EXPECT_EQ(stage.queries, QStringList{QStringLiteral("   ")});
    // An answer without a list (what this installation's hub client gives) finds nothing and is
    // no failure.
    EXPECT_TRUE(stage.controller->results().isEmpty());
    EXPECT_TRUE(stage.controller->error().isEmpty());
    EXPECT_FALSE(stage.controller->loading());
    // The page says nothing was found for those words, not what the box is for.
    EXPECT_EQ(stage.controller->emptyText(), "peer_search_no_match    ");

    // The hint's button opens the scanner itself, not the network page "/p2p" leads to.
    stage.controller->openScanner();
    // Exactly one entry also shows that the two searches before it opened no page.
    ASSERT_EQ(stage.pushed.size(), 1);
    EXPECT_EQ(stage.pushed[0].first, QStringLiteral("/scan-qr"));
}

TEST(PeerSearch, CardsFollowTheLibrariesStateAndNamesStayAsGiven)
{
    PeerSearchStage stage;
    stage.answer = [](const QString&) { return hubAnswer(hubLibraries()); };
    awaitTask(stage.controller->runSearch(QStringLiteral("lyon")));
    // A missing status and "revoked" both end up as "other".
    EXPECT_EQ(stage.statuses(), (QStringList{"active", "pending", "other", "other"}));
    EXPECT_EQ(stage.controller->results().at(1).toMap().value("name").toString(),
              QStringLiteral("<b>Atelier</b>"));

    // Only a connected library can be browsed, only one not connected asked to connect.
    stage.controller->browse(1);
    stage.controller->browse(0);
    // The single entry comes from card 0. Had the pending card 1 been opened as well, there would
    // be two, with card 1 first.
    ASSERT_EQ(stage.pushed.size(), 1);
    // The path is built from the id, 7, while name and address travel beside it in the extra
    // values.
    EXPECT_EQ(stage.pushed[0].first, QStringLiteral("/peers/7/books"));
    const QVariantMap extra = stage.pushed[0].second.toMap();
    EXPECT_EQ(extra.value("name").toString(), QStringLiteral("Les Lumières"));
    EXPECT_EQ(extra.value("url").toString(), QStringLiteral("http://10.0.0.7:8080"));
    EXPECT_FALSE(extra.value("hasRelayCredentials").toBool());
}

TEST(PeerSearch, RelayCredentialsNeedBothTheRelayAndTheMailbox)
{
    struct RelayCase
    {
        ordered_json relay;
        ordered_json mailbox;
        bool expected;
    };
    // Both values have to be texts that are not empty. A null relay and the number 12 as a mailbox
    // count as missing and must not raise an error.
    const RelayCase relayCases[] = {
        {"https://relay.example", "box-1", true},
        {"https://relay.example", "", false},
        {"", "box-1", false},
        {nullptr, "box-1", false},
        {"https://relay.example", 12, false},
    };
    for (const RelayCase& c : relayCases) {
        ordered_json result = {
            {"id", 3}, {"name", "L"}, {"url", "relay://x"}, {"status", "active"}};
        // Set after the object is made, so a null case is a key that is present with a null value
        // and not an absent key.
        result["relay_url"] = c.relay;
        result["mailbox_id"] = c.mailbox;
        EXPECT_EQ(SearchPeerController::browseExtra(result).value("hasRelayCredentials").toBool(),
                  c.expected)
            << result.dump();
    }
}

TEST(PeerSearch, AFailedSearchKeepsTheEarlierCardsUnderItsError)
{
    PeerSearchStage stage;
    stage.answer = [](const QString& query) {
        if (query == QLatin1String("lyon"))
            return hubAnswer(hubLibraries());
        // Only "lyon" succeeds, so the second search fails with cards from the first one on the
        // page.
        return ApiResponse::withData(502, QStringLiteral("/api/peers/search"),
                                     ordered_json{{"error", "hub unreachable"}});
    };
    awaitTask(stage.controller->runSearch(QStringLiteral("lyon")));
    awaitTask(stage.controller->runSearch(QStringLiteral("paris")));
    // The text is the translated key followed by the error given in the answer's body.
    EXPECT_EQ(stage.controller->error(), QStringLiteral("connection_error: hub unreachable"));
    // All four cards of the first search are still there, since the failed one brought nothing to
    // replace them.
    EXPECT_EQ(stage.controller->results().size(), 4);

    // The next search clears the error as it starts.
    awaitTask(stage.controller->runSearch(QStringLiteral("lyon")));
    EXPECT_TRUE(stage.controller->error().isEmpty());
}

TEST(PeerSearch, OnlyTheLatestSearchStartedWritesItsAnswer)
{
    PeerSearchStage stage;
    stage.answer = [](const QString& query) {
        // The one card carries the query as its name, which tells later whose answer was written.
        ordered_json one = ordered_json::array(
            {{{"name", query.toStdString()}, {"url", "http://10.0.0.1"}, {"status", "none"}}});
        return hubAnswer(std::move(one));
    };
    // The first search answers after the second.
    stage.delayMs = [](const QString& query) { return query == QLatin1String("slow") ? 120 : 5; };
    // search() returns without waiting, so both are under way together: "slow" would answer after
    // 120 ms and "fast" after 5 ms.
    stage.controller->search(QStringLiteral("slow"));
    stage.controller->search(QStringLiteral("fast"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stage.controller->loading(); }, 5000));
    EXPECT_EQ(stage.controller->results().at(0).toMap().value("name").toString(), "fast");
    // Longer than the 120 ms of the slow search, so its late answer has come by the next check and
    // must have changed neither the card nor the loading state.
    QTest::qWait(200);
    EXPECT_EQ(stage.controller->results().at(0).toMap().value("name").toString(), "fast");
    EXPECT_FALSE(stage.controller->loading());
}

TEST(PeerSearch, ARefusedConnectionRequestSaysWhyAndTheScreenStays)
{
    PeerSearchStage stage;
    stage.answer = [](const QString&) { return hubAnswer(hubLibraries()); };
    int connects = 0;
    // Can be set after the stage was built, because the controller's callback reads this member
    // when it is called.
    stage.connect = [&connects](QString, QString) -> QCoro::Task<ApiResponse> {
        ++connects;
        co_return ApiResponse::withData(400, QStringLiteral("/api/peers/connect"),
                                        ordered_json{{"error", "invalid_url"}});
    };
    awaitTask(stage.controller->runSearch(QStringLiteral("lyon")));
    awaitTask(stage.controller->runConnect(0)); // connected already: nothing to ask
    awaitTask(stage.controller->runConnect(1)); // a request on its way: nothing either
    // Checked before the third request, so that the count of 1 below can come only from card 2.
    EXPECT_EQ(connects, 0);
    awaitTask(stage.controller->runConnect(2));
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(stage.snackBars.kind(), QStringLiteral("error"));
    EXPECT_EQ(stage.snackBars.message(), QStringLiteral("connection_error: invalid_url"));
    // Closing is kept for a request that succeeded; after a refusal the reader can still see the
    // cards and try another.
    EXPECT_TRUE(stage.closed.isEmpty());
}

// The libraries found on the local network join what the core found; one known both ways is
// listed once, and one known only from the hub leads to its directory page.
TEST(PeerSearch, LibrariesOnTheNetworkJoinTheHubsAndEachShowsOnce)
{
    PeerSearchStage stage;
    // The first library is saved with an address; the other two are known to the hub alone, with a
    // null id and an empty address. The slash in "uuid/9" is there for the path checked at the
    // end, and a null hub_error means that the hub answered.
    stage.answer = [](const QString&) {
        return ApiResponse::withData(200, QStringLiteral("/api/peers/search"),
                                     ordered_json{{"data",
                                                   {{{"id", 7},
                                                     {"name", "Les Lumières"},
                                                     {"url", "http://10.0.0.7:8080"},
                                                     {"status", "active"},
                                                     {"library_uuid", "uuid-7"}},
                                                    {{"id", nullptr},
                                                     {"name", "Atelier"},
                                                     {"url", ""},
                                                     {"status", "none"},
                                                     {"library_uuid", "uuid-8"},
                                                     {"node_id", "uuid-8"},
                                                     {"book_count", 12}},
                                                    {{"id", nullptr},
                                                     {"name", "Au Loin"},
                                                     {"url", ""},
                                                     {"status", "none"},
                                                     {"library_uuid", "uuid/9"},
                                                     {"node_id", "uuid/9"},
                                                     {"book_count", 3}}}},
                                                  {"hub_error", nullptr}});
    };
    const auto onTheNetwork = [](const char* name, const char* host, const char* uuid) {
        DiscoveredPeer peer;
        peer.name = QString::fromUtf8(name);
        peer.host = QString::fromLatin1(host);
        peer.port = 8001;
        // An empty text leaves the id unset, which stands for a library that announces none.
        if (*uuid)
            peer.libraryId = QString::fromLatin1(uuid);
        return peer;
    };
    QList<DiscoveredPeer> found = {
        onTheNetwork("Les Lumières", "10.0.0.70", "uuid-7"), // the saved peer, elsewhere now
        onTheNetwork("Atelier", "10.0.0.8", "uuid-8"),       // in the hub too
        onTheNetwork("Atelier du Port", "10.0.0.11", ""),    // only here
        onTheNetwork("Bouquins", "10.0.0.12", "uuid-12"),    // another name
    };
    // Replaces the stage's controller with one that also has libraries from the network. The rest
    // still goes through the stage, so its lists and its connect member work as before.
    stage.controller = std::make_unique<SearchPeerController>(SearchPeerController::Deps{
        .search = [&](QString query) { return stage.scriptedSearch(std::move(query)); },
        .discovered = [&] { return found; },
        .connect = [&](QString name, QString url) { return stage.connect(name, url); },
        .push = [&](QString location,
                    QVariant extra) { return stage.noteNavigation(location, extra); },
        .close = [&](QVariant result) { stage.closed << result; },
        .snackBars = stage.snackBars,
        .translate = [](const QString& key) { return key; },
    });
    QStringList connected;
    stage.connect = [&](QString name, QString url) -> QCoro::Task<ApiResponse> {
        connected << name + " " + url;
        co_return ApiResponse::withData(200, QStringLiteral("/api/peers/connect"), {});
    };

    awaitTask(stage.controller->runSearch(QStringLiteral("a")));
    EXPECT_TRUE(stage.controller->error().isEmpty()) << stage.controller->error().toStdString();
    QStringList cards;
    for (const QVariant& card : stage.controller->results()) {
        const QVariantMap c = card.toMap();
        cards << c.value("name").toString() + " | " + c.value("detail").toString() + " | " +
                     c.value("status").toString();
    }
    EXPECT_EQ(cards, QStringList({"Les Lumières | http://10.0.0.7:8080 | active",
                                  "Atelier | http://10.0.0.8:8001 | other",
                                  "Au Loin | books_count 3 | other",
                                  "Atelier du Port | http://10.0.0.11:8001 | other"}));

    // Reachable here: asked directly. Known only from the hub: its directory page.
    awaitTask(stage.controller->runConnect(1));
    awaitTask(stage.controller->runConnect(2));
    // Only "Atelier" was asked, at the address found on the network. "Au Loin" has no address to
    // send a request to.
    EXPECT_EQ(connected, QStringList({"Atelier http://10.0.0.8:8001"}));
    ASSERT_EQ(stage.pushed.size(), 1);
    // The slash inside the id is written as %2F so that it stays one part of the path and does not
    // begin another.
    EXPECT_EQ(stage.pushed[0].first, QStringLiteral("/directory/uuid%2F9"));
}

TEST(PeerSearch, AHubOutOfReachIsSaidBesideWhatThisLibraryKnows)
{
    PeerSearchStage stage;
    stage.answer = [](const QString&) {
        // Unlike a failed search, this one succeeds with status 200 and brings cards of its own;
        // the hub's trouble comes beside them in hub_error.
        return ApiResponse::withData(
            200, QStringLiteral("/api/peers/search"),
            ordered_json{{"data", {{{"id", 7}, {"name", "Lyon"}, {"status", "active"}}}},
                         {"hub_error", "Hub error 503: down"}});
    };
    awaitTask(stage.controller->runSearch(QStringLiteral("lyon")));
    EXPECT_EQ(stage.controller->error(), QStringLiteral("connection_error: Hub error 503: down"));
    // The card is listed although an error is shown, so neither may hide the other.
    EXPECT_EQ(stage.statuses(), QStringList({"active"}));
}

class PeerSearchConnect : public TwoLibraries
{
};

// Uses the real request in place of a scripted one: library A asks the address of library B, and
// A's own list of peers is read afterwards to see that it was kept.
TEST_P(PeerSearchConnect, AcceptedRequestSavesTheLibraryAndClosesWithTrue)
{
    PeerSearchStage stage;
    const QString b = urlB;
    stage.answer = [b](const QString&) {
        return hubAnswer(ordered_json::array(
            {{{"name", "Library B"}, {"url", b.toStdString()}, {"status", "none"}}}));
    };
    // Passes on the task of the real service instead of being a coroutine itself, so the
    // controller waits directly for the answer of connectPeer().
    stage.connect = [this](QString name, QString url) {
        ApiService::PeerConnection peer;
        peer.name = std::move(name);
        peer.url = std::move(url);
        return api->connectPeer(std::move(peer));
    };
    awaitTask(stage.controller->runSearch(QStringLiteral("library")));
    awaitTask(stage.controller->runConnect(0));
    EXPECT_EQ(stage.snackBars.message(), QStringLiteral("request_sent_to Library B"))
        << stage.snackBars.kind().toStdString();
    ASSERT_EQ(stage.closed.size(), 1);
    // The value true tells whoever opened the page that a request went out.
    EXPECT_EQ(stage.closed[0], QVariant(true));

    const ApiResponse peers = awaitTask(api->getPeers());
    // Takes the list either bare or inside an object under "data"; an object without that key
    // gives null and fails the check below.
    const ordered_json list =
        peers.data.is_object() ? peers.data.value("data", ordered_json()) : peers.data;
    ASSERT_TRUE(list.is_array()) << peers.data.dump();
    bool saved = false;
    // Looks for the address and not the name, and accepts it anywhere in the list. A peer without
    // an address counts as an empty text and does not match.
    for (const auto& peer : list)
        saved = saved || peer.value("url", std::string()) == b.toStdString();
    EXPECT_TRUE(saved) << peers.data.dump();
}

// Runs the connection test once for each mode in kBothModes, with modeName giving each run its
// name.
INSTANTIATE_TEST_SUITE_P(Modes, PeerSearchConnect, kBothModes, modeName);
