// Two libraries exchanging requests, catalogues and relay messages (peer_network_fixture.h).

#include "peers/peer_network_fixture.h"

#include "core/peers/peer_catalog_store.h"
#include "core/store/database.h"
#include "protocol/calls/notification_calls.h"

#include <gmock/gmock.h>

#include <cstdlib>

using namespace vellumora;
using namespace vellumora::testing;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

// Keeps the order of the books, so a test that matches with ElementsAre checks their order as
// well. A book without a title gives an empty string instead of throwing.
std::vector<std::string> titlesOf(const std::vector<Json>& books)
{
    std::vector<std::string> titles;
    for (const auto& book : books)
        titles.push_back(book.value("title", ""));
    return titles;
}

} // namespace

// Follows one connection from first contact to acceptance, then a borrow request and a loan offer
// over it. The steps build on each other: the refused changes need an accepted peer to act on, and
// the notification counts include what earlier steps left behind.
TEST_F(PeerNetwork, HandshakeAddsOnlyAPendingPeerAndNeverChangesASavedOne)
{
    const auto idOfB = connectAtoB();
    ASSERT_GT(idOfB, 0);

    const auto onAPeers = onA("GET", "/api/peers").body["data"];
    ASSERT_EQ(onAPeers.size(), 1u);
    const auto b = onB("GET", "/api/config").body;
    EXPECT_EQ(onAPeers[0]["ed25519_public_key"], b["ed25519_public_key"]);
    // The two sides differ after the handshake: A saved B itself and sees it connected at once,
    // while B lists A as pending until approveOnB.
    EXPECT_EQ(onAPeers[0]["connection_status"], "connected");
    EXPECT_FALSE(onAPeers[0].contains("relay_write_token")) << "records never carry the token";

    auto onBPeers = onB("GET", "/api/peers").body["data"];
    ASSERT_EQ(onBPeers.size(), 1u);
    EXPECT_EQ(onBPeers[0]["connection_status"], "pending");
    EXPECT_EQ(onBPeers[0]["url"], urlA());

    // The same library again, then one that claims A's key with another address: no change.
    approveOnB();
    const auto a = onA("GET", "/api/config").body;
    // Both calls are answered with 200, just like a first introduction, so the status says nothing
    // about whether B took the new name or address. Only B's own peer list, read next, can show
    // it.
    for (const auto& url : {urlA(), std::string("http://127.0.0.3:9")})
        EXPECT_EQ(onListenerB("POST", "/api/peers/incoming",
                              {{"name", "Impostor"},
                               {"url", url},
                               {"ed25519_public_key", a["ed25519_public_key"]}})
                      .status,
                  200);
    onBPeers = onB("GET", "/api/peers").body["data"];
    // Three introductions with the same key have reached B by now, and they still make one record.
    // It keeps the name, the address and the active status it had before the last two.
    ASSERT_EQ(onBPeers.size(), 1u);
    EXPECT_EQ(onBPeers[0]["name"], "Library A");
    EXPECT_EQ(onBPeers[0]["url"], urlA());
    EXPECT_EQ(onBPeers[0]["status"], "active");

    // Accepting A told A so, naming B for the interface to word in its language.
    auto notifications = core.call<protocol::NotificationsList>(
        std::optional<std::string>(), std::uint64_t{0}, std::uint64_t{20});
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0].eventType, "connection_accepted");
    EXPECT_EQ(notifications[0].title, "Library B");

    // B asking to borrow a book of A: the book is the title, the library asking the body.
    const auto asked =
        onB("POST", "/api/peers/request_by_url",
            {{"peer_url", urlA()}, {"book_isbn", "9780156027601"}, {"book_title", "Solaris"}});
    // No step of this test adds Solaris to A. The request is taken all the same, and A is notified
    // of it.
    ASSERT_EQ(asked.status, 200) << asked.body.dump();
    // Asking for loans alone leaves out the connection_accepted entry from before, so the count
    // below is 1 and not 2.
    notifications = core.call<protocol::NotificationsList>(std::optional<std::string>("loans"),
                                                           std::uint64_t{0}, std::uint64_t{20});
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0].eventType, "borrow_request");
    EXPECT_EQ(notifications[0].title, "Solaris");
    EXPECT_EQ(notifications[0].body, std::optional<std::string>("Library B"));

    // B offering A a book to borrow: the same, the book and the library that offers it.
    const auto dune = bookOnB("Dune", "9780441013593");
    ASSERT_EQ(onB("POST", "/api/copies", {{"book_id", dune}, {"status", "available"}}).status, 201);
    // This is B's id for A. It comes from B's own database and must not be swapped with idOfB,
    // which is A's id for B.
    const auto aOnB = onB("GET", "/api/peers").body["data"][0]["id"].get<int>();
    ASSERT_EQ(onB("POST", "/api/peers/" + std::to_string(aOnB) + "/offer-loan",
                  {{"book_isbn", "9780441013593"}})
                  .status,
              200);
    notifications = core.call<protocol::NotificationsList>(std::optional<std::string>("loans"),
                                                           std::uint64_t{0}, std::uint64_t{20});
    ASSERT_EQ(notifications.size(), 2u);
    // The newest entry comes first: index 0 is the offer just made, and the borrow request for
    // Solaris has moved to index 1.
    EXPECT_EQ(notifications[0].eventType, "loan_offer");
    EXPECT_EQ(notifications[0].title, "Dune");
    EXPECT_EQ(notifications[0].body, std::optional<std::string>("Library B"));
}

// Checks which books a sync copies and which peers it accepts, first with A pulling from B, then
// with B pulling from A, and last with a saved address where a different key answers.
TEST_F(PeerNetwork, SyncPullsTheOwnedPublicBooksOfAnActivePeerOnly)
{
    bookOnB("Dune", "9780441013593");
    // The last two arguments are owned and private. Diary is owned but private and Wishlist is
    // public but not owned, so each fails one of the two conditions, and of three books only Dune
    // is copied.
    bookOnB("Diary", "9780000000001", true, true);
    bookOnB("Wishlist", "9780000000002", false);
    const auto idOfB = connectAtoB();

    // B has not accepted A at this point, and the sync still works: it is enough that B is active
    // on A's side.
    const auto synced = onA("POST", "/api/peers/sync_by_url", {{"url", urlB()}});
    ASSERT_EQ(synced.status, 200) << synced.body.dump();
    EXPECT_EQ(synced.body["books"], 1);
    // A runs inside the test process, so its stored copy can be read straight from the database,
    // without going through the API.
    const auto db = core::CoreContext::instance().database();
    EXPECT_THAT(titlesOf(core::peers::PeerCatalogStore(*db).books(idOfB)), ElementsAre("Dune"));

    // B pulls from A only once it accepted A, and only from A's saved address.
    EXPECT_EQ(onListenerB("POST", "/api/peers/sync_by_url", {{"url", urlA()}}).status, 404);
    approveOnB();
    EXPECT_EQ(onListenerB("POST", "/api/peers/sync_by_url", {{"url", urlA()}}).status, 200);

    // A library at the saved address that does not hold the saved key is refused. Saved with
    // the database's own hands (the local API proves a new address first, peer_trust_test.cpp),
    // so that the sync itself is what refuses.
    db->write([&](SQLite::Database& c) {
        // The peer record keeps B's key but now points at A's own listener, which answers with A's
        // key.
        SQLite::Statement s(c, "UPDATE peers SET url = ? WHERE id = ?");
        s.bind(1, urlA());
        s.bind(2, idOfB);
        s.exec();
    });
    // The address belongs to a saved active peer again, so the call passes the lookup that gives
    // 404 elsewhere and fails on the key, which gives 403.
    const auto impostor = onA("POST", "/api/peers/sync_by_url", {{"url", urlA()}});
    EXPECT_EQ(impostor.status, 403) << impostor.body.dump();
}

// Runs a small server that counts what reaches it, then asks both libraries to sync with addresses
// neither has saved. No peer is connected in this test, so every address has to be turned down by
// the lookup alone.
TEST_F(PeerNetwork, SyncByUrlNeverCallsAnAddressThatIsNotASavedActivePeer)
{
    int hits = 0;
    httplib::Server trap;
    // Counting before routing catches a request of any method or path. Unhandled then lets the
    // server go on and answer as usual.
    trap.set_pre_routing_handler([&](const httplib::Request&, httplib::Response&) {
        ++hits;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const int trapPort = trap.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { trap.listen_after_bind(); });
    // Waits until the server is really serving, so that a call from either library would be
    // counted and the stop below finds a running server to end.
    while (!trap.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const std::string trapUrl = "http://127.0.0.1:" + std::to_string(trapPort);
    const std::string ownApi = "http://127.0.0.1:" + std::to_string(localPort);
    // The list holds a reachable server that is no peer, A's own local API, an address with a user
    // name in it and one that is not HTTP. They all get the same 404 from A's local API and from
    // B's listener.
    for (const auto& url : {trapUrl, ownApi, std::string("http://user@127.0.0.2:1"),
                            std::string("file:///etc/passwd")}) {
        EXPECT_EQ(onA("POST", "/api/peers/sync_by_url", {{"url", url}}).status, 404) << url;
        EXPECT_EQ(onListenerB("POST", "/api/peers/sync_by_url", {{"url", url}}).status, 404) << url;
    }
    // The checks made while the thread runs are EXPECT and not ASSERT. A fatal return would skip
    // the join, and destroying a std::thread that is still joinable ends the whole process.
    EXPECT_EQ(hits, 0);
    trap.stop();
    serving.join();
}

// Takes a borrow request through its whole path: refused while B has not accepted A, sent, refused
// as a duplicate, then accepted on B, which creates the loan. A second book without a copy shows
// the case where accepting fails.
TEST_F(PeerNetwork, BorrowRequestRoundTripLendsTheCopy)
{
    const auto dune = bookOnB("Dune", "9780441013593");
    bookOnB("Solaris", "9780156027601");
    // Integer division lets any success code pass: 200 / 100 and 201 / 100 are both 2.
    ASSERT_EQ(onB("POST", "/api/copies", {{"book_id", dune}, {"status", "available"}}).status / 100,
              2);
    connectAtoB();
    const Json ask = {{"peer_url", urlB()}, {"book_isbn", "9780441013593"}, {"book_title", "Dune"}};
    const auto early = onA("POST", "/api/peers/request_by_url", ask);
    // A already has B as active, so the request does go out. It is B that turns it down, and A
    // passes that on as 502.
    EXPECT_EQ(early.status, 502) << "B has not accepted A yet";
    EXPECT_EQ(early.body["error"], "This library is not an active peer");
    // The failed try leaves no outgoing record, and the very same request goes through once B has
    // approved A.
    EXPECT_EQ(onA("GET", "/api/peers/requests/outgoing").body.size(), 0u);
    approveOnB();

    const auto sent = onA("POST", "/api/peers/request_by_url", ask);
    ASSERT_EQ(sent.status, 200) << sent.body.dump();
    EXPECT_EQ(sent.body["status"], "pending");
    const auto again = onA("POST", "/api/peers/request_by_url", ask);
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.body["error"], "already_requested");

    const auto incoming = onB("GET", "/api/peers/requests").body;
    ASSERT_EQ(incoming.size(), 1u);
    EXPECT_EQ(incoming[0]["book_title"], "Dune");
    EXPECT_EQ(incoming[0]["peer_name"], "Library A");
    // B's id for the Dune request, read while it is the only one in the list. The Solaris request
    // sent next takes over index 0.
    const auto requestId = std::to_string(incoming[0]["id"].get<int>());

    // Solaris has no copy: accepting it changes nothing.
    const auto noCopy =
        onA("POST", "/api/peers/request_by_url",
            {{"peer_url", urlB()}, {"book_isbn", "9780156027601"}, {"book_title", "Solaris"}});
    ASSERT_EQ(noCopy.status, 200) << noCopy.body.dump();
    // The newest request comes first, so index 0 is now Solaris and no longer Dune.
    const auto solarisId =
        std::to_string(onB("GET", "/api/peers/requests").body[0]["id"].get<int>());
    const auto refused = onB("PUT", "/api/peers/requests/" + solarisId, {{"status", "accepted"}});
    // The request is not closed by this refusal: A's list at the end of the test still shows
    // Solaris as pending.
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.body["error"], "No available copies");

    const auto accepted = onB("PUT", "/api/peers/requests/" + requestId, {{"status", "accepted"}});
    ASSERT_EQ(accepted.status, 200) << accepted.body.dump();
    // Accepting does three things at once on B: it opens a loan, files it under a contact named
    // after the peer, and marks the copy as loaned.
    const auto loans = onB("GET", "/api/loans").body;
    ASSERT_EQ(loans["loans"].size(), 1u) << loans.dump();
    EXPECT_EQ(loans["loans"][0]["contact_name"], "Library A");
    const auto copies = onB("GET", "/api/books/" + std::to_string(dune) + "/copies").body;
    EXPECT_EQ(copies["copies"][0]["status"], "loaned") << copies.dump();

    // B told A at once; asking again changes nothing.
    const auto refreshed = onA("POST", "/api/peers/requests/outgoing/sync");
    ASSERT_EQ(refreshed.status, 200) << refreshed.body.dump();
    // Zero covers both requests: Dune was already accepted on A, and Solaris is still pending on
    // B.
    EXPECT_EQ(refreshed.body["updated"], 0);
    const auto outgoing = onA("GET", "/api/peers/requests/outgoing").body;
    std::vector<std::string> statuses;
    for (const auto& r : outgoing)
        statuses.push_back(r["book_title"].get<std::string>() + ":" +
                           r["status"].get<std::string>());
    // Title and status are joined so that one match checks both, in whatever order the list comes.
    EXPECT_THAT(statuses, UnorderedElementsAre("Dune:accepted", "Solaris:pending"));
}

// Checks what B's listener gives to a caller that proves nothing about itself, then how connection
// requests are stored when they come with a refused address or come twice.
TEST_F(PeerNetwork, ListenerAnswersOnlyThePeerRoutes)
{
    const auto config = onListenerB("GET", "/api/config");
    ASSERT_EQ(config.status, 200);
    std::vector<std::string> keys;
    for (const auto& [key, value] : config.body.items())
        keys.push_back(key);
    // Besides allowing no further key, this match depends on order. Json has to keep the keys as
    // they were written, since a sorted object would put ed25519_public_key first.
    EXPECT_THAT(keys, ElementsAre("library_uuid", "ed25519_public_key", "x25519_public_key"));

    struct Case
    {
        const char* method;
        const char* path;
        int status;
    };
    // The expected codes tell three cases apart: 404 for a route the listener does not serve, 401
    // for a peer route called without proof of who is calling, and 400 for a challenge it cannot
    // use.
    for (const auto& c : std::vector<Case>{{"POST", "/api/reset", 404},
                                           // A copy travels sealed over a pairing only.
                                           {"GET", "/api/export", 404},
                                           {"POST", "/api/auth/pairing/verify", 404},
                                           {"POST", "/api/import", 404},
                                           {"POST", "/api/devices/register", 404},
                                           {"GET", "/api/peers", 404},
                                           {"GET", "/api/peers/requests", 404},
                                           {"POST", "/api/peers/borrow", 401},
                                           {"POST", "/api/peers/offer", 401},
                                           {"GET", "/api/peers/identity?challenge=zz", 400}}) {
        // Every call, GET included, carries an empty JSON object, so a 401 here is not caused by a
        // body that cannot be parsed.
        const auto answer = onListenerB(c.method, c.path, Json::object());
        EXPECT_EQ(answer.status, c.status) << c.method << " " << c.path;
    }
    // Connection requests with a refused address keep no address.
    const auto a = onA("GET", "/api/config").body;
    ASSERT_EQ(onListenerB("POST", "/api/peers/incoming",
                          {{"name", "Sneaky"},
                           {"url", "http://169.254.169.254"},
                           {"ed25519_public_key", a["ed25519_public_key"]}})
                  .status,
              200);
    // The offer got 200 and made a peer record, so the empty url is the only sign that the
    // link-local address was turned down.
    EXPECT_EQ(onB("GET", "/api/peers").body["data"][0]["url"], "");

    // B asking A to connect adds one pending peer and one notification, however often it asks.
    const auto keyOfB = onB("GET", "/api/config").body["ed25519_public_key"];
    // These requests go straight to A's listener and A never saves B itself, which is why B stays
    // pending on A's side. Two rounds must leave the counts below at 1.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(call("127.0.0.1", listenerA, "POST", "/api/peers/incoming",
                       {{"name", "Library B"}, {"url", urlB()}, {"ed25519_public_key", keyOfB}})
                      .status,
                  200);
    const auto pending = onA("GET", "/api/peers").body["data"];
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0]["connection_status"], "pending");
    const auto notifications = core.call<protocol::NotificationsList>(
        std::optional<std::string>(), std::uint64_t{0}, std::uint64_t{20});
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0].eventType, "connection_request");
    EXPECT_EQ(notifications[0].title, "Library B");
}

// Follows a connection request that can travel through the hub only, and checks a different answer
// for each outcome: delivered, mailbox gone, token refused and hub not reachable.
TEST_F(PeerNetwork, RelayConnectionRequestReachesTheMailboxOrReportsItGone)
{
    ASSERT_EQ(onB("POST", "/api/peers/relay/setup", {{"relay_url", hubUrl()}}).status, 200);
    setUpRelay();
    const auto b = onB("GET", "/api/config").body;
    // A needs this token to put anything into B's mailbox, and the check stops the test early when
    // B has none to give.
    ASSERT_TRUE(b["relay_write_token"].is_string()) << b.dump();
    // With an empty url there is no direct address to try, so the request has to go through B's
    // mailbox.
    const auto saved = onA("POST", "/api/peers/connect",
                           {{"name", "Library B"},
                            {"url", ""},
                            {"ed25519_public_key", b["ed25519_public_key"]},
                            {"relay_url", b["relay_url"]},
                            {"mailbox_id", b["mailbox_id"]},
                            {"relay_write_token", b["relay_write_token"]}});
    ASSERT_EQ(saved.status, 201) << saved.body.dump();
    auto path = "/api/peers/" + std::to_string(saved.body["id"].get<int>()) + "/connection_request";

    const auto delivered = onA("POST", path);
    ASSERT_EQ(delivered.status, 200) << delivered.body.dump();
    // The request waits in the mailbox until B fetches it. Polling by hand saves the test from
    // waiting for B to do so.
    ASSERT_EQ(onB("POST", "/api/relay/poll_now").status, 200);
    const auto pending = onB("GET", "/api/peers").body["data"];
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0]["name"], "Library A");
    EXPECT_EQ(pending[0]["connection_status"], "pending");
    EXPECT_EQ(pending[0]["relay_url"], hubUrl());

    // B gives its mailbox up: the deposit reports the mailbox as gone.
    ASSERT_EQ(onB("DELETE", "/api/peers/relay/config").status, 200);
    // A still has the old mailbox id and token saved, and learns only from this attempt that the
    // mailbox no longer exists.
    const auto gone = onA("POST", path);
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(gone.body["error"], "peer_relay_mailbox_expired");

    // B's new mailbox: an offer for a peer reached through the relay only cannot be proved (it
    // has no address to sign a challenge at), so it changes nothing.
    ASSERT_EQ(onB("POST", "/api/peers/relay/setup", {{"relay_url", hubUrl()}}).status, 200);
    const auto renewed = onB("GET", "/api/config").body;
    // The offer mixes B's real key and its new mailbox with a wrong token. The same offer is used
    // twice: first against a saved peer, then as a first save.
    const Json renewedOffer = {{"name", "Library B"},
                               {"url", ""},
                               {"ed25519_public_key", b["ed25519_public_key"]},
                               {"relay_url", renewed["relay_url"]},
                               {"mailbox_id", renewed["mailbox_id"]},
                               {"relay_write_token", "not-the-token"}};
    const auto unproven = onA("POST", "/api/peers/connect", renewedOffer);
    EXPECT_EQ(unproven.status, 409) << unproven.body.dump();
    // The record still names the old mailbox, so the 409 left no part of the offer behind.
    EXPECT_EQ(onA("GET", "/api/peers").body["data"][0]["mailbox_id"], b["mailbox_id"]);

    // Saved again by its user with a token that is not its own: refused, and the token is
    // marked.
    ASSERT_EQ(onA("DELETE", "/api/peers/" + std::to_string(saved.body["id"].get<int>())).status,
              200);
    // With the peer deleted there is no saved record to protect, and the offer that met 409 above
    // is now stored with 201, wrong token included.
    const auto resaved = onA("POST", "/api/peers/connect", renewedOffer);
    ASSERT_EQ(resaved.status, 201) << resaved.body.dump();
    // The peer was saved anew, so the path is built again from the id in this answer.
    path = "/api/peers/" + std::to_string(resaved.body["id"].get<int>()) + "/connection_request";
    EXPECT_EQ(onA("POST", path).status, 401);
    EXPECT_TRUE(
        onA("GET", "/api/peers").body["data"][0]["relay_write_token_invalid_at"].is_string());

    // A relay that does not answer keeps the delivery for another try.
    hub.reset();
    // The saved token is still the wrong one, but with the hub gone nobody can refuse it. The
    // answer is therefore 202 with pending set, and not the 401 from before.
    const auto later = onA("POST", path);
    EXPECT_EQ(later.status, 202) << later.body.dump();
    EXPECT_EQ(later.body["pending"], true);
}

// Follows A's stored copy of B's catalogue through its life: a full copy on the first search,
// changes brought in by a later one, searches in it, and its removal once B is blocked.
TEST_F(PeerNetwork, StoredCopyFollowsThePeersChangesAndAnnouncesWishedBooks)
{
    const auto dune = bookOnB("Dune", "9780441013593");
    const auto emma = bookOnB("Emma", "9780141439587");
    bookOnB("Ulysses", "9780199535675");
    // A wishes for the same ISBN that B owns. The wish is in place before the first copy is made,
    // so that copy can already match it.
    ASSERT_EQ(onA("POST", "/api/books",
                  {{"title", "Dune"},
                   {"isbn", "9780441013593"},
                   {"owned", false},
                   {"reading_status", "wanting"}})
                  .status,
              201);
    const auto idOfB = connectAtoB();

    // An empty query matches all books, so the total equals B's three. This first search is also
    // what fills the stored copy.
    auto found = onA("POST", "/api/peers/proxy_search", {{"peer_url", urlB()}, {"query", ""}});
    ASSERT_EQ(found.status, 200) << found.body.dump();
    EXPECT_EQ(found.body["total"], 3);
    const auto db = core::CoreContext::instance().database();
    // One store object serves the whole test: its reads go to the database each time and see what
    // later searches and the clean-up changed.
    const core::peers::PeerCatalogStore copies(*db);
    const auto firstCursor = copies.cursor(idOfB);
    ASSERT_TRUE(firstCursor) << "a full copy records the peer's cursor";

    // B edits one book and hides another: the next search brings the changes in.
    ASSERT_EQ(
        onB("PUT", "/api/books/" + std::to_string(dune), {{"title", "Dune (revised)"}}).status,
        200);
    ASSERT_EQ(onB("PUT", "/api/books/" + std::to_string(emma), {{"private", true}}).status, 200);
    // The query is in capitals while the title is now Dune (revised), so the match ignores case
    // and finds part of a title. Ulysses does not match, which leaves a total of 1.
    found = onA("POST", "/api/peers/proxy_search",
                {{"peer_url", urlB()}, {"query", "DUNE"}, {"page", 0}, {"limit", 20}});
    ASSERT_EQ(found.status, 200) << found.body.dump();
    EXPECT_EQ(found.body["total"], 1);
    // Three books minus Emma, now private, leaves two: a book that B hides disappears from A's
    // copy as well.
    EXPECT_THAT(titlesOf(copies.books(idOfB)), ElementsAre("Dune (revised)", "Ulysses"))
        << "the edited book keeps its place";
    // The cursor has to move forward, or the next search would ask for the same changes again.
    EXPECT_GT(*copies.cursor(idOfB), *firstCursor);

    // The wished book was announced once, pointing at the peer.
    const auto notifications = core.call<protocol::NotificationsList>(
        std::optional<std::string>("discoveries"), std::uint64_t{0}, std::uint64_t{20});
    // Dune has come in twice by now, in the full copy and as an edit, and must still give a single
    // notification.
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0].eventType, "wishlist_match");
    EXPECT_EQ(notifications[0].entityType, std::optional<std::string>("peer"));
    // The peer's id and the ISBN are joined by a colon: for a peer with id 7 the text is
    // 7:9780441013593.
    EXPECT_EQ(notifications[0].entityId,
              std::optional<std::string>(std::to_string(idOfB) + ":9780441013593"));

    const auto cached = onA("POST", "/api/peers/cached_books_by_url", {{"url", urlB()}});
    ASSERT_EQ(cached.status, 200);
    EXPECT_EQ(cached.body["books"].size(), 2u);
    EXPECT_TRUE(cached.body["last_synced"].is_string());

    // Titles the stored text writes escaped, or in capitals beyond ASCII, are found all the same.
    bookOnB("Le \"Horla\"", "9780000000011");
    bookOnB("L'ÉTRANGER", "9780000000012");
    // JSON text writes a double quote with a backslash before it, so comparing the query with the
    // raw stored text would miss the first title. The second needs É and é to count as the same
    // letter.
    for (const auto& [query, title] :
         {std::pair{"\"horla\"", "Le \"Horla\""}, std::pair{"l'étranger", "L'ÉTRANGER"}}) {
        found = onA("POST", "/api/peers/proxy_search", {{"peer_url", urlB()}, {"query", query}});
        ASSERT_EQ(found.body["total"], 1) << query << found.body.dump();
        EXPECT_EQ(found.body["books"][0]["title"], title);
    }

    // A copy of a peer that is gone is dropped by the clean-up.
    ASSERT_EQ(onA("PUT", "/api/peers/" + std::to_string(idOfB) + "/status", {{"status", "blocked"}})
                  .status,
              200);
    // B is blocked here, not deleted, and that is enough for its copy to be dropped.
    const auto cleaned = onA("POST", "/api/peers/cleanup_stale_cache");
    EXPECT_EQ(cleaned.body["dropped"], 1);
    EXPECT_TRUE(copies.books(idOfB).empty());
}

// Checks how a peer can ask the listener for its books without fetching all of them again, by ETag
// or by cursor, and how cursors that make no sense are refused.
TEST_F(PeerNetwork, ListenerAnswersNotModifiedAndRefusesUnknownCursors)
{
    bookOnB("Dune", "9780441013593");
    // A plain client is used because the fixture's call returns the status and body only, while
    // this test needs the response headers.
    httplib::Client listener("127.0.0.2", listenerB);
    const auto full = listener.Get("/api/books");
    ASSERT_TRUE(full);
    const auto tag = full->get_header_value("ETag");
    const auto cursor = full->get_header_value("X-Catalog-Cursor");
    ASSERT_FALSE(tag.empty());
    EXPECT_EQ(listener.Get("/api/books", {{"If-None-Match", tag}})->status, 304);
    // Asking from the newest cursor gives an empty list of changes and the same cursor back. The
    // cursor is put in without quotes, so it has to be a number: at 4, latest_cursor reads 4.
    EXPECT_EQ(listener.Get("/api/books?since=" + cursor)->body,
              R"({"operations":[],"latest_cursor":)" + cursor + R"(,"has_more":false})");
    // Five past the newest is a place the listener never reached: with a cursor of 4 this asks for
    // changes since 9 and gets 410.
    EXPECT_EQ(listener.Get("/api/books?since=" + std::to_string(std::stoll(cursor) + 5))->status,
              410);
    // A negative cursor is a malformed request and gets 400, unlike the well-formed but unknown
    // one above.
    EXPECT_EQ(listener.Get("/api/books?since=-1")->status, 400);
}
