// What one client or everybody may create on the hub (429 with Retry-After beyond it), and the
// hub's own TLS.

#include "hub/support/hub_fixture.h"
#include "hub/support/self_signed_certificate.h"
#include "support/loopback_caller.h"

#include <gmock/gmock.h>

using namespace vellumora::hub;
using namespace vellumora::hub::test;
using namespace std::chrono_literals;

namespace {

// Hands back the raw httplib result, because the limit tests need the Retry-After header as well
// as the status and body. The result is empty when no answer came, so callers assert it before
// they dereference it. With an empty token no Authorization header is sent at all.
httplib::Result postRaw(httplib::Client& client, const std::string& path, const Json& body,
                        const std::string& token = {})
{
    httplib::Headers headers;
    if (!token.empty())
        headers.emplace("Authorization", "Bearer " + token);
    return client.Post(path, headers, body.dump(), "application/json");
}

} // namespace

TEST_F(HubTest, AFloodOfMailboxesFromOneClientStopsAtItsBurstUntilTheBucketRefills)
{
    // The hub's clock stands still during the flood, however long a loaded machine takes.
    const auto start = Clock::now();
    setClock([start] { return start; });
    int created = 0;
    std::string retryAfter;
    // 200 attempts against a burst of 5 leave 195 refusals. The Retry-After kept is that of the
    // last one, so finding a plain 360 there also shows that being refused does not lengthen the
    // wait.
    for (int i = 0; i < 200; ++i) {
        const auto reply = postRaw(*client, "/api/relay/mailbox", Json::object());
        ASSERT_TRUE(reply);
        if (reply->status == 201) {
            ++created;
        } else {
            ASSERT_EQ(reply->status, 429) << reply->body;
            EXPECT_THAT(reply->body, ::testing::HasSubstr("rate_limited"));
            retryAfter = reply->get_header_value("Retry-After");
        }
    }
    EXPECT_EQ(created, 5);
    // 10 an hour: one every six minutes.
    EXPECT_EQ(retryAfter, "360");

    // At ten an hour, 361 seconds refill one creation and a small fraction of the next, so one
    // mailbox passes and the one after it is refused.
    setClock([start] { return start + 361s; });
    EXPECT_EQ(post("/api/relay/mailbox", Json::object()).status, 201);
    EXPECT_EQ(post("/api/relay/mailbox", Json::object()).status, 429);
    // Reading is never limited.
    EXPECT_EQ(get("/api/directory/nodes").status, 200);
}

TEST_F(HubTest, EveryCreatingRouteHasItsLimit)
{
    CreationRules rules;
    // A rule has three buckets, for the client, its network and everybody, each written as burst
    // and refill per hour. Only the client's is tight here: two creations, then one an hour. The
    // 1000s keep the other two from refusing first.
    rules.node = rules.recovery = rules.mailbox = rules.follow = rules.borrowRequest =
        rules.feedback = CreationRule{{2, 1}, {1000, 1000}, {1000, 1000}};
    // The rules go in before the registrations, because lib-a and lib-b are meant to use up this
    // client's two node creations.
    server->creationLimiter().setRules(rules);
    const auto a = registerNode("lib-a", "A");
    registerNode("lib-b", "B");

    // The rows with a token act for lib-a, the others are anonymous. The recovery code is
    // deliberately wrong, since failed recoveries count too.
    const struct
    {
        std::string path;
        Json body;
        std::string token;
    } routes[] = {
        {"/api/directory/nodes", nodeRecord("lib-c", "C"), {}},
        {a.path() + "/recover", Json{{"recovery_code", "WRONGCODE123"}}, {}},
        {"/api/relay/mailbox", Json::object(), {}},
        {a.path() + "/following", Json{{"node_id", "lib-b"}}, a.token},
        {a.path() + "/borrow-requests",
         Json{{"lender_node_id", "lib-b"}, {"isbn", "9780000000001"}, {"book_title", "Dune"}},
         a.token},
        {"/api/feedback",
         Json{{"type", "bug"}, {"title", "Crash"}, {"description", "At start"}},
         {}},
    };
    for (const auto& route : routes) {
        // Node registrations already spent the two of their bucket above.
        const int allowed = route.path == "/api/directory/nodes" ? 0 : 2;
        // The last pass is the one to be refused. With allowed at 2, i runs 0, 1, 2 and the third
        // call finds the bucket empty; with allowed at 0 the very first call does.
        for (int i = 0; i <= allowed; ++i) {
            const auto reply = postRaw(*client, route.path, route.body, route.token);
            ASSERT_TRUE(reply) << route.path;
            if (i < allowed) {
                // Only 429 is ruled out, because the routes answer differently when the limit lets
                // them through: a wrong recovery code gets 401, a new mailbox 201.
                EXPECT_NE(reply->status, 429) << route.path << " " << i;
            } else {
                EXPECT_EQ(reply->status, 429) << route.path;
                EXPECT_EQ(reply->get_header_value("Retry-After"), "3600") << route.path;
            }
        }
    }
}

// Calls the limiter directly and passes it the time, so refills are exact without a server. A take
// yields nothing when the creation may go ahead and the time to wait when it may not, hence the
// negation where successes are counted.
TEST(CreationLimiter, ClientsShareTheirNetworksAndTheOverallQuota)
{
    const auto now = Clock::now();
    // Three clients of one /24, three creations each, against a bucket of five.
    const struct
    {
        const char* what;
        // Each case gives one shared bucket 5 and the other 1000, so a refusal can be traced to
        // the bucket under test. The client's own 3 is never what stops the count short.
        CreationRule mailbox;
    } cases[] = {
        {"the overall bucket", {{3, 60}, {1000, 60}, {5, 60}}},
        {"the network's bucket", {{3, 60}, {5, 60}, {1000, 60}}},
    };
    for (const auto& c : cases) {
        CreationRules rules;
        rules.mailbox = c.mailbox;
        CreationLimiter limiter(rules);
        int allowed = 0;
        // The first address gets its 3, the second gets 2 and empties the shared bucket, and the
        // third gets none: 5 of 9 attempts.
        for (const auto* address : {"192.0.2.1", "192.0.2.2", "192.0.2.3"})
            for (int i = 0; i < 3; ++i)
                allowed += !limiter.take(Creation::Mailbox, address, now);
        EXPECT_EQ(allowed, 5) << c.what;
        // Other kinds have buckets of their own.
        EXPECT_FALSE(limiter.take(Creation::Node, "192.0.2.1", now)) << c.what;
        // A minute later the bucket has one more.
        EXPECT_FALSE(limiter.take(Creation::Mailbox, "192.0.2.9", now + 61s)) << c.what;
        // After 61 seconds at one a minute the bucket held one creation and a sixtieth. The take
        // above left the sixtieth, which is one second's worth, so 59 seconds are missing.
        EXPECT_EQ(limiter.take(Creation::Mailbox, "192.0.2.9", now + 61s), 59s) << c.what;
        // Only another network escapes a full network bucket.
        EXPECT_EQ(!limiter.take(Creation::Mailbox, "198.51.100.1", now + 61s),
                  c.mailbox.perNetwork.burst == 5)
            << c.what;
    }

    // Registered libraries: each its own bucket, whatever its address, and no network's.
    CreationRules rules;
    // The network rule is zero, yet two follows per library must still pass, which they can do
    // only if that rule plays no part for registered libraries.
    rules.follow = {{2, 60}, {0, 0}, {1000, 60}};
    CreationLimiter limiter(rules);
    for (const auto* node : {"lib-a", "lib-b"}) {
        EXPECT_FALSE(limiter.takeRegistered(Creation::Follow, node, now)) << node;
        EXPECT_FALSE(limiter.takeRegistered(Creation::Follow, node, now)) << node;
        // No time has passed since the two takes, so the wait is the full minute that one creation
        // needs at 60 an hour. The second library starts with a full bucket although the first has
        // just emptied its own.
        EXPECT_EQ(limiter.takeRegistered(Creation::Follow, node, now), 60s) << node;
    }

    // An IPv4 client is its full address and its network the /24. An IPv6 client is its /64, so
    // changing the lower half of the address, as from aaaa::1 to bbbb::7, wins no new bucket; its
    // network is the /48. An IPv4-mapped address counts as the IPv4 one, and text that is no
    // address serves unchanged as both keys.
    const struct
    {
        std::string address;
        std::string client;
        std::string network;
    } keys[] = {
        {"192.0.2.1", "192.0.2.1", "192.0.2.0/24"},
        {"2001:db8:1:2:aaaa::1", "2001:db8:1:2::/64", "2001:db8:1::/48"},
        {"2001:db8:1:2:bbbb::7", "2001:db8:1:2::/64", "2001:db8:1::/48"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64", "2001:db8:1::/48"},
        {"::ffff:192.0.2.1", "192.0.2.1", "192.0.2.0/24"},
        {"not an address", "not an address", "not an address"},
    };
    for (const auto& k : keys) {
        EXPECT_EQ(CreationLimiter::clientKey(k.address), k.client) << k.address;
        EXPECT_EQ(CreationLimiter::networkKey(k.address), k.network) << k.address;
    }
}

// 200 addresses in fifty networks open mailboxes and register libraries as fast as the hub lets
// them: together they spend less than everybody shares, and a library from elsewhere still
// registers and gets its mailbox.
TEST_F(HubTest, FiftyNetworksFloodingLeaveRoomForNewLibraries)
{
    const auto port = static_cast<std::uint16_t>(server->port());
    int mailboxes = 0;
    int libraries = 0;
    for (int network = 1; network <= 50; ++network) {
        for (int host = 1; host <= 4; ++host) {
            const auto from = "127.0." + std::to_string(network) + "." + std::to_string(host);
            for (int i = 0; i < 10; ++i) {
                const auto made =
                    vellumora::testing::postFrom(from, port, "/api/relay/mailbox", "{}");
                // Zero is no HTTP status. Without this check a failed call would pass for a
                // refusal and the counts would mean nothing.
                ASSERT_NE(made.status, 0) << from;
                if (made.status != 201)
                    break;
                ++mailboxes;
            }
            for (int i = 0; i < 10; ++i) {
                // Each id is used once, because a node id already taken would be refused for that
                // reason and end the loop before the limit does.
                const auto id = "flood-" + std::to_string(network) + "-" + std::to_string(host) +
                                "-" + std::to_string(i);
                const auto made = vellumora::testing::postFrom(from, port, "/api/directory/nodes",
                                                               nodeRecord(id, "Flood").dump());
                if (made.status != 201)
                    break;
                ++libraries;
            }
        }
    }
    // Every network got its share, and no more.
    EXPECT_GE(mailboxes, 50);
    // Of 50 * 4 * 10 = 2000 possible attempts at most 350 may succeed, an average of 7 per
    // network.
    EXPECT_LE(mailboxes, 50 * 7);
    EXPECT_GE(libraries, 50);
    EXPECT_LE(libraries, 50 * 7);

    // 99 lies outside the flooding range 1 to 50, so this caller's own and network buckets are
    // untouched and only the overall one could refuse it.
    const auto library = vellumora::testing::postFrom("127.0.99.1", port, "/api/directory/nodes",
                                                      nodeRecord("newcomer", "Newcomer").dump());
    EXPECT_EQ(library.status, 201);
    EXPECT_EQ(vellumora::testing::postFrom("127.0.99.1", port, "/api/relay/mailbox", "{}").status,
              201);
}

// A refused registration costs nothing, however many are sent; a wrong recovery code is spent like
// a right one, since those attempts guess a secret.
TEST_F(HubTest, OnlyCreationsThatSucceedAreCharged)
{
    const auto port = static_cast<std::uint16_t>(server->port());
    const auto from = std::string("127.0.7.1");
    // Registered first so that its id is taken for the refusals below and exists for the recovery
    // attempts at the end.
    const auto taken = nodeRecord("taken", "Taken");
    ASSERT_EQ(vellumora::testing::postFrom(from, port, "/api/directory/nodes", taken.dump()).status,
              201);
    auto nameless = nodeRecord("nameless", "");
    const struct
    {
        const char* what;
        std::string body;
    } refusals[] = {
        {"not JSON", "{"},
        {"no name", nameless.dump()},
        {"a taken node id", taken.dump()},
    };
    for (const auto& refusal : refusals) {
        // 90 refused calls in all, from the same address. Each must fail for its content and not
        // for the limit, so both 201 and 429 end the test.
        for (int i = 0; i < 30; ++i) {
            const auto reply =
                vellumora::testing::postFrom(from, port, "/api/directory/nodes", refusal.body);
            ASSERT_NE(reply.status, 201) << refusal.what;
            ASSERT_NE(reply.status, 429) << refusal.what << " after " << i;
        }
    }
    // These come from the address that sent the refusals, so they pass only if its bucket was left
    // alone.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(
            vellumora::testing::postFrom(from, port, "/api/directory/nodes",
                                         nodeRecord("lib-" + std::to_string(i), "Library").dump())
                .status,
            201)
            << i;

    int wrongCodes = 0;
    // The counter grows only after a 401, so at the break it holds the number of codes that were
    // really checked. Without a limit it would reach 30 and fail the comparison below.
    for (; wrongCodes < 30; ++wrongCodes) {
        const auto reply =
            vellumora::testing::postFrom(from, port, "/api/directory/nodes/taken/recover",
                                         R"({"recovery_code":"WRONGCODE123"})");
        if (reply.status == 429)
            break;
        ASSERT_EQ(reply.status, 401);
    }
    EXPECT_EQ(wrongCodes, 7);
}

TEST(HubTls, ServesHttpsWithItsCertificateAndNothingInClear)
{
    // The process id keeps test processes that run at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("vellumora-hub-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto files = writeSelfSignedCertificate(dir);

    HubServerOptions options;
    options.databasePath = (dir / "hub.db").string();
    options.tlsCertPath = files.certificate.string();
    options.tlsKeyPath = files.key.string();
    HubServer server(std::move(options));
    ASSERT_TRUE(server.tls());
    // Port 0 lets the system choose a free port. The clients read it back from the server, so
    // binding comes before they are built.
    ASSERT_GT(server.bind("127.0.0.1", 0), 0);
    ASSERT_TRUE(server.start());

    httplib::SSLClient secure("127.0.0.1", server.port());
    // A self-signed certificate is its own issuer, so it serves as the CA file here. With
    // verification on, the request succeeds only if the hub presents a certificate that this file
    // vouches for.
    secure.set_ca_cert_path(files.certificate.c_str());
    secure.enable_server_certificate_verification(true);
    const auto health = secure.Get("/api/health");
    ASSERT_TRUE(health) << httplib::to_string(health.error());
    EXPECT_EQ(health->status, 200);
    const auto created = secure.Post("/api/relay/mailbox", "{}", "application/json");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->status, 201);

    httplib::Client plain("127.0.0.1", server.port());
    // Plain HTTP to a TLS port may get no answer at all; two seconds bound that wait. Both no
    // reply and any status but 200 are accepted.
    plain.set_read_timeout(2);
    const auto clear = plain.Get("/api/health");
    EXPECT_TRUE(!clear || clear->status != 200);
    server.stop();

    // A key that is not the certificate's, or a missing file, stops the hub at start.
    for (const auto& [cert, key] :
         {std::pair{files.certificate, dir / "missing.pem"}, std::pair{files.key, files.key}}) {
        // The options are moved into the server, so each pair needs fresh ones. The exception has
        // to come from the constructor, as neither bind nor start is called.
        HubServerOptions bad;
        bad.databasePath = (dir / "hub.db").string();
        bad.tlsCertPath = cert.string();
        bad.tlsKeyPath = key.string();
        EXPECT_THROW(HubServer{std::move(bad)}, std::runtime_error) << cert << " " << key;
    }
    std::filesystem::remove_all(dir);
}
