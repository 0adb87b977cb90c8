// Loan messages between connected libraries count only from the library the request belongs to:
// B lends to C, and A, a library both B and C are connected to, signs messages about that loan
// with its own key. B and C are vellumora-core processes; A is this process's core.

#include "peers/peer_network_fixture.h"

#include "core/devices/local_installation.h"
#include "core/peers/peer_client.h"
#include "core/peers/peer_loans.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class PeerLoanMessages : public PeerNetwork
{
protected:
    void SetUp() override
    {
        PeerNetwork::SetUp();
        c.emplace(std::vector<std::string>{"--db", (cDir.path() / "c.db").string(), "--port", "0",
                                           "--print-port", "--library-uuid", "library-c"});
        ASSERT_EQ(onC("POST", "/api/setup", {{"library_name", "Library C"}}).status, 200);
        const auto listener =
            onC("POST", "/api/devices/listener", {{"address", "127.0.0.3"}, {"port", 0}});
        ASSERT_EQ(listener.status, 200) << listener.body.dump();
        listenerC = listener.body["port"].get<std::uint16_t>();
        // Nobody validates connections by hand: a library that proves its key is active at once.
        const Json modules = {{"enabled_modules", {"network"}}};
        for (const auto& set :
             {onA("PUT", "/api/profile", modules), onB("PUT", "/api/profile", modules),
              onC("PUT", "/api/profile", modules)})
            ASSERT_EQ(set.status, 200);
    }
    void TearDown() override
    {
        c.reset();
        PeerNetwork::TearDown();
    }

    Answer onC(const std::string& method, const std::string& path, const Json& body = nullptr)
    {
        return call("127.0.0.1", c->port(), method, path, body);
    }
    std::string urlC() const { return "http://127.0.0.3:" + std::to_string(listenerC); }

    // `from` introduces itself on the listener at `to` and saves it; answers `from`'s id for it.
    using Local = std::function<Answer(const std::string&, const std::string&, const Json&)>;
    std::int64_t connect(const Local& from, const std::string& fromName, const std::string& fromUrl,
                         const std::string& toName, const std::string& toHost, std::uint16_t toPort)
    {
        const auto own = from("GET", "/api/config", nullptr).body;
        Json offer = {{"name", fromName}, {"url", fromUrl}};
        for (const char* key : {"library_uuid", "ed25519_public_key", "x25519_public_key"})
            offer[key] = own[key];
        const auto handshake = call(toHost, toPort, "POST", "/api/peers/incoming", offer);
        EXPECT_EQ(handshake.body.value("status", ""), "active") << handshake.body.dump();
        Json save = {{"name", toName}, {"url", "http://" + toHost + ":" + std::to_string(toPort)}};
        for (const char* key : {"library_uuid", "ed25519_public_key", "x25519_public_key"})
            save[key] = handshake.body[key];
        return from("POST", "/api/peers/connect", save).body.value("id", std::int64_t{0});
    }

    // A message signed by A for the library whose key is `key`, at `url`.
    int fromA(const std::string& url, const std::string& key, const Json& message)
    {
        const auto keys = core::devices::LocalInstallation::current().requireKeys();
        return core::peers::PeerClient(url)
            .signedPost(keys, key, core::peers::PeerLoans::kPath, message)
            .status;
    }

    TempDir cDir;
    std::optional<CoreProcess> c;
    std::uint16_t listenerC = 0;
};

TEST_F(PeerLoanMessages, OnlyTheLibraryOfTheRequestSpeaksForItsLoan)
{
    const auto a = [this](const std::string& m, const std::string& p, const Json& b) {
        return onA(m, p, b);
    };
    const auto cc = [this](const std::string& m, const std::string& p, const Json& b) {
        return onC(m, p, b);
    };
    const auto bOnC = connect(cc, "Library C", urlC(), "Library B", "127.0.0.2", listenerB);
    connect(a, "Library A", urlA(), "Library B", "127.0.0.2", listenerB);
    connect(a, "Library A", urlA(), "Library C", "127.0.0.3", listenerC);
    const auto dune = bookOnB("Dune", "9780441013593");
    ASSERT_EQ(onB("POST", "/api/copies", {{"book_id", dune}, {"status", "available"}}).status, 201);

    // C borrows Dune from B.
    ASSERT_EQ(onC("POST", "/api/peers/request",
                  {{"peer_id", bOnC}, {"book_isbn", "9780441013593"}, {"book_title", "Dune"}})
                  .status,
              200);
    const auto onBRequests = onB("GET", "/api/peers/requests").body;
    ASSERT_EQ(onBRequests.size(), 1u);
    ASSERT_EQ(onB("PUT", "/api/peers/requests/" + std::to_string(onBRequests[0]["id"].get<int>()),
                  {{"status", "accepted"}})
                  .status,
              200);
    ASSERT_EQ(onC("GET", "/api/copies/borrowed").body["loans"].size(), 1u);
    const auto cRequest = onC("GET", "/api/peers/requests/outgoing").body[0]["id"];
    const auto bKey = onB("GET", "/api/config").body["ed25519_public_key"].get<std::string>();
    const auto cKey = onC("GET", "/api/config").body["ed25519_public_key"].get<std::string>();

    // A claims, signed with its own key, that C handed Dune back, and that B took it back.
    EXPECT_EQ(fromA(urlB(), bKey, {{"kind", "loan_handed_back"}, {"request_id", cRequest}}), 200);
    EXPECT_EQ(fromA(urlC(), cKey, {{"kind", "loan_returned"}, {"request_id", cRequest}}), 200);
    EXPECT_EQ(fromA(urlC(), cKey,
                    {{"kind", "loan_decision"}, {"request_id", cRequest}, {"status", "rejected"}}),
              200);
    // Nothing changed: the loan is B's and C's.
    EXPECT_EQ(onB("GET", "/api/loans?status=active").body["loans"].size(), 1u);
    EXPECT_EQ(onB("GET", "/api/peers/requests").body[0]["status"], "accepted");
    EXPECT_EQ(onC("GET", "/api/copies/borrowed").body["loans"].size(), 1u);
    EXPECT_EQ(onC("GET", "/api/peers/requests/outgoing").body[0]["status"], "accepted");

    // B, the lender, takes it back: that counts.
    ASSERT_EQ(onB("PUT", "/api/peers/requests/" + std::to_string(onBRequests[0]["id"].get<int>()),
                  {{"status", "returned"}})
                  .status,
              200);
    EXPECT_TRUE(onC("GET", "/api/copies/borrowed").body["loans"].empty());
}

} // namespace
