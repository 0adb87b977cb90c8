// Who a peer is: keys pinned to library UUIDs, addresses that move only with proof, relay
// addresses that never carry a token in clear, and connection requests from strangers that stay
// bounded.

#include "peers/peer_network_fixture.h"

#include "core/store/database.h"
#include "protocol/calls/notification_calls.h"

#include "support/loopback_caller.h"
#include "support/port_taker.h"

#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The key is 64 hex digits, zero-padded on the left, so it has the length of a 32-byte key.
// Another n gives another key: freshKey(1) ends in 5eed0001 and freshKey(2) in 5eed0002.
std::string freshKey(int n)
{
    // 64 digits and the terminating null.
    char text[65] = {};
    std::snprintf(text, sizeof text, "%064x", 0x5eed0000 + n);
    return text;
}

class PeerTrust : public PeerNetwork
{
protected:
    // Asks A's API again on each call, so two calls around an action compare the state before and
    // after it. A peer that is not listed comes back as null.
    Json peerOnA(std::int64_t id)
    {
        // The list is copied out of the reply before the loop. Looping over the expression itself
        // would walk a reference into a reply that is already destroyed.
        const auto peers = onA("GET", "/api/peers").body["data"];
        for (const auto& peer : peers)
            if (peer["id"] == id)
                return peer;
        return nullptr;
    }

    // What must not move while someone else claims the peer.
    static Json identityOf(const Json& peer)
    {
        return Json{{"name", peer["name"]},
                    {"url", peer["url"]},
                    {"status", peer["status"]},
                    {"library_uuid", peer["library_uuid"]},
                    {"ed25519_public_key", peer["ed25519_public_key"]},
                    {"x25519_public_key", peer["x25519_public_key"]},
                    {"relay_url", peer["relay_url"]},
                    {"mailbox_id", peer["mailbox_id"]}};
    }

    // Counts through the API and not in the table, so requests that A no longer lists as waiting
    // drop out of the count.
    std::int64_t pendingOnA()
    {
        std::int64_t pending = 0;
        const auto peers = onA("GET", "/api/peers").body["data"];
        // The comparison adds 1 for a pending peer and 0 for another.
        for (const auto& peer : peers)
            pending += peer["connection_status"] == "pending";
        return pending;
    }
};

} // namespace

// Each offer repeats the saved peer's UUID or its key and contradicts the rest. Besides the
// refusal, the test compares A's stored peer with a copy taken before the first offer, since a 409
// alone would not show that nothing was written.
TEST_F(PeerTrust, AnotherKeyForASavedLibraryIsRefusedAndTheSavedPeerStaysAsItWas)
{
    const auto idOfB = connectAtoB();
    const auto saved = identityOf(peerOnA(idOfB));
    const auto b = onB("GET", "/api/config").body;
    const auto uuidOfB = b["library_uuid"].get<std::string>();

    // The first two offers bring a new key under B's UUID, the last two B's real key with a wrong
    // address or UUID. The last step of the test sends cases[0] again, so that offer has to stay
    // first.
    const struct
    {
        const char* what;
        Json offer;
        int status;
    } cases[] = {
        {"an invite with B's UUID and a fresh key",
         {{"name", "Library B"},
          {"url", urlB()},
          {"library_uuid", uuidOfB},
          {"ed25519_public_key", freshKey(1)},
          {"x25519_public_key", freshKey(2)}},
         409},
        {"a relay-only offer with B's UUID and a fresh key",
         {{"name", "Library B"},
          {"url", ""},
          {"library_uuid", uuidOfB},
          {"ed25519_public_key", freshKey(3)},
          {"relay_url", hubUrl()},
          {"mailbox_id", "elsewhere"},
          {"relay_write_token", "stolen"}},
         409},
        {"B's public key at another library's address",
         {{"name", "Impostor"},
          {"url", urlA()},
          {"library_uuid", uuidOfB},
          {"ed25519_public_key", b["ed25519_public_key"]}},
         409},
        {"B's public key claiming another UUID",
         {{"name", "Library B"},
          {"url", urlB()},
          {"library_uuid", "library-x"},
          {"ed25519_public_key", b["ed25519_public_key"]}},
         409},
    };
    for (const auto& c : cases) {
        const auto answer = onA("POST", "/api/peers/connect", c.offer);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body.dump();
        // A changed key has its own error, which names the saved peer so that the caller can find
        // it. The offers with B's real key are held to the status alone.
        if (c.offer["ed25519_public_key"] != b["ed25519_public_key"]) {
            EXPECT_EQ(answer.body["error"], "peer_key_changed") << c.what;
            EXPECT_EQ(answer.body["peer_id"], idOfB) << c.what;
        }
        EXPECT_EQ(identityOf(peerOnA(idOfB)), saved) << c.what;
        // Catches an offer that leaves the saved peer as it was but adds a second one beside it.
        EXPECT_EQ(onA("GET", "/api/peers").body["data"].size(), 1u) << c.what;
    }

    // B's listener refuses a request in A's name with another key, and keeps A's request.
    const auto uuidOfA = onA("GET", "/api/config").body["library_uuid"];
    // B already holds A's request from connectAtoB(). The address here differs from urlA(), so an
    // overwritten request would show in the checks below.
    const auto refused = onListenerB("POST", "/api/peers/incoming",
                                     {{"name", "Library A"},
                                      {"url", "http://127.0.0.3:9"},
                                      {"library_uuid", uuidOfA},
                                      {"ed25519_public_key", freshKey(4)}});
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.body["error"], "peer_key_changed");
    const auto onBPeers = onB("GET", "/api/peers").body["data"];
    ASSERT_EQ(onBPeers.size(), 1u);
    EXPECT_EQ(onBPeers[0]["url"], urlA());
    EXPECT_NE(onBPeers[0]["ed25519_public_key"], freshKey(4));

    // Once the user removed the old peer, the library with the new key can be saved.
    ASSERT_EQ(onA("DELETE", "/api/peers/" + std::to_string(idOfB)).status, 200);
    // The very offer that got 409 above now gets 201: the key was pinned by the saved peer and
    // went with it.
    EXPECT_EQ(onA("POST", "/api/peers/connect", cases[0].offer).status, 201);
}

// Two rules on one peer. First an offer without a key must not lift a block, then a change of
// address must be backed by the library that answers there.
TEST_F(PeerTrust, ABlockedPeerStaysBlockedAndAnAddressMovesOnlyWithProof)
{
    const auto idOfB = connectAtoB();
    const auto peerPath = "/api/peers/" + std::to_string(idOfB);
    const auto uuidOfB = onB("GET", "/api/config").body["library_uuid"];
    ASSERT_EQ(onA("PUT", peerPath + "/status", {{"status", "blocked"}}).status, 200);

    // An offer that knows no more than the UUID changes nothing.
    const auto unblock = onA("POST", "/api/peers/connect",
                             {{"name", "Library B?"}, {"url", ""}, {"library_uuid", uuidOfB}});
    // The offer is answered with 200 and not refused, so the status says nothing about what was
    // stored. The odd name and the empty URL are there to show up if they were written over the
    // saved values.
    EXPECT_EQ(unblock.status, 200) << unblock.body.dump();
    EXPECT_EQ(peerOnA(idOfB)["status"], "blocked");
    EXPECT_EQ(peerOnA(idOfB)["name"], "Library B");
    EXPECT_EQ(peerOnA(idOfB)["url"], urlB());
    ASSERT_EQ(onA("PUT", peerPath + "/status", {{"status", "active"}}).status, 200);

    // B moves to another port (its own was taken meanwhile): the new address proves B's key and
    // is taken.
    const auto oldUrl = urlB();
    // The order matters: the old port has to be free before the taker can bind it, and bound
    // before B asks for port 0, or the system could hand B the same port again. The taker lives to
    // the end of the test and keeps the old address out of B's hands.
    ASSERT_EQ(onB("DELETE", "/api/devices/listener").status, 200);
    const PortTaker taker("127.0.0.2", listenerB);
    ASSERT_TRUE(taker.bound());
    const auto moved =
        onB("POST", "/api/devices/listener", {{"address", "127.0.0.2"}, {"port", 0}});
    ASSERT_EQ(moved.status, 200) << moved.body.dump();
    // urlB() follows this field, so it has to be set before the new address is used in the cases
    // below.
    listenerB = moved.body["port"].get<std::uint16_t>();
    ASSERT_NE(urlB(), oldUrl);

    // The cases run in order on the same peer. The two refusals must leave the old URL, the third
    // case moves the peer, and the last one repeats the new address with the matching UUID.
    const struct
    {
        const char* what;
        Json body;
        int status;
        std::string url;
    } cases[] = {
        {"another library's address", {{"url", urlA()}}, 403, oldUrl},
        {"B's address with another UUID",
         {{"url", urlB()}, {"library_uuid", "library-x"}},
         403,
         oldUrl},
        {"B's new address", {{"url", urlB()}}, 200, urlB()},
        {"B's address with its own UUID",
         {{"url", urlB()}, {"library_uuid", uuidOfB}},
         200,
         urlB()},
    };
    for (const auto& c : cases) {
        const auto answer = onA("PUT", peerPath + "/url", c.body);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body.dump();
        EXPECT_EQ(peerOnA(idOfB)["url"], c.url) << c.what;
        EXPECT_EQ(peerOnA(idOfB)["library_uuid"], uuidOfB) << c.what;
    }
}

// A relay address that is not accepted is dropped while the peer itself is still saved. Plain http
// to another host and ftp become null, https loses its trailing slash, and the hub's own address
// is kept as it is.
TEST_F(PeerTrust, RelayAddressesFromPeersAreHttpsOrOnThisMachine)
{
    const struct
    {
        std::string relayUrl;
        Json stored;
    } cases[] = {
        {"http://192.0.2.2", nullptr},
        {"ftp://relay.example", nullptr},
        {"https://relay.example/", "https://relay.example"},
        {hubUrl(), hubUrl()},
    };
    // Raised before use, so the four offers carry keys 11 to 14. Each must be a new library, or it
    // would not be answered with 201.
    int n = 10;
    for (const auto& c : cases) {
        const auto saved = onA("POST", "/api/peers/connect",
                               {{"name", "Relay " + c.relayUrl},
                                {"url", ""},
                                {"ed25519_public_key", freshKey(++n)},
                                {"relay_url", c.relayUrl},
                                {"mailbox_id", "box"},
                                {"relay_write_token", "token"}});
        ASSERT_EQ(saved.status, 201) << saved.body.dump();
        EXPECT_EQ(saved.body["relay_url"], c.stored) << c.relayUrl;
        // The peer has an empty URL too, so without a relay address there is no way left to send
        // the request and the call answers 400.
        if (c.stored.is_null()) {
            // Nothing to deposit into: neither token leaves for that address.
            const auto deposit =
                onA("POST", "/api/peers/" + std::to_string(saved.body["id"].get<int>()) +
                                "/connection_request");
            EXPECT_EQ(deposit.status, 400) << c.relayUrl << ": " << deposit.body.dump();
        }
    }

    // The same for a connection request on the listener.
    ASSERT_EQ(call("127.0.0.1", listenerA, "POST", "/api/peers/incoming",
                   {{"name", "Stranger"},
                    {"ed25519_public_key", freshKey(30)},
                    {"relay_url", "http://192.0.2.2"},
                    {"mailbox_id", "box"},
                    {"relay_write_token", "token"}})
                  .status,
              200);
    const auto peers = onA("GET", "/api/peers").body["data"];
    for (const auto& peer : peers) {
        if (peer["name"] == "Stranger") {
            // The request was taken with 200; what is dropped is its relay address.
            EXPECT_TRUE(peer["relay_url"].is_null()) << peer.dump();
        }
    }
}

// Two limits are at work, one for each calling address and one for the whole waiting list. The
// steps share one list, so their order decides which limit a refusal comes from.
TEST_F(PeerTrust, ConnectionRequestsFromStrangersAreRateLimitedCappedAndAnnouncedOnce)
{
    int key = 100;
    const auto ask = [&](const std::string& from) {
        // The name is built before the key is raised, so "Stranger 100" carries freshKey(101). A
        // new key each time makes every request a new stranger and not a repeat of a waiting one.
        const Json offer = {{"name", "Stranger " + std::to_string(key)},
                            {"ed25519_public_key", freshKey(++key)}};
        return postFrom(from, listenerA, "/api/peers/incoming", offer.dump());
    };
    // Of the first address's 100 requests 5 are taken and 95 refused. With three more addresses at
    // 5 each the list holds 20. The last address sends 3, fewer than a burst, so its refusals come
    // from the full list, which the wait of 3600 seconds confirms.
    const struct
    {
        std::string from;
        int requests;
        int accepted;
        int retryAfterAtLeast; // seconds, of the refusals
        int retryAfterAtMost;
    } steps[] = {
        // One address: its burst, then one a minute.
        {"127.0.0.10", 100, 5, 1, 60},
        // Others fill the waiting list up to its limit...
        {"127.0.0.11", 5, 5, 0, 0},
        {"127.0.0.12", 5, 5, 0, 0},
        {"127.0.0.13", 5, 5, 0, 0},
        // ...and then nobody new gets on it until the user answers or the requests expire.
        {"127.0.0.14", 3, 0, 3600, 3600},
    };
    for (const auto& step : steps) {
        int accepted = 0;
        for (int i = 0; i < step.requests; ++i) {
            const auto answer = ask(step.from);
            if (answer.status == 200) {
                ++accepted;
                continue;
            }
            EXPECT_EQ(answer.status, 429) << step.from;
            // A missing or unreadable header becomes 0, which fails the lower bound of 1 or 3600.
            const int retryAfter = std::atoi(answer.retryAfter.c_str());
            EXPECT_GE(retryAfter, step.retryAfterAtLeast) << step.from;
            EXPECT_LE(retryAfter, step.retryAfterAtMost) << step.from;
        }
        EXPECT_EQ(accepted, step.accepted) << step.from;
    }
    EXPECT_EQ(pendingOnA(), 20);
    const auto notifications = core.call<protocol::NotificationsList>(
        std::optional<std::string>("connections"), std::uint64_t{0}, std::uint64_t{50});
    EXPECT_EQ(notifications.size(), 1u) << "one notification for the burst";

    // A week later the unanswered requests are gone and a new one is taken.
    const auto db = core::CoreContext::instance().database();
    // Moves the requests into the past instead of waiting for them to expire.
    db->write([](SQLite::Database& c) {
        c.exec("UPDATE peers SET created_at = '2000-01-01T00:00:00Z' "
               "WHERE connection_status = 'pending'");
    });
    EXPECT_EQ(pendingOnA(), 0);
    // An address not used before, so the bursts spent above cannot be the reason for a refusal.
    EXPECT_EQ(ask("127.0.0.15").status, 200);
    EXPECT_EQ(pendingOnA(), 1);
}
