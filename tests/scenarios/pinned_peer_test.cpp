// Library A saved Library B. Mallory knows what anyone can know of B (its UUID, its public keys,
// its address) and hands A's user an invite in B's name with a relay mailbox of Mallory's own.
// Nothing of B may change on A until B itself signs a fresh challenge of A's, and then only to
// what B signs.

#include "support/library_network.h"

namespace vellumora::scenarios {
namespace {

class PinnedPeer : public Scenario
{
protected:
    // What B's own invite carries.
    Json inviteOf(const Installation& library, const std::string& name) const
    {
        const auto config = library.config();
        Json invite{{"name", name}, {"url", library.url()}};
        for (const char* key : {"library_uuid", "ed25519_public_key", "x25519_public_key",
                                "relay_url", "mailbox_id", "relay_write_token"})
            if (config.contains(key) && config[key].is_string())
                invite[key] = config[key];
        return invite;
    }

    // What must not move while someone else claims B.
    static Json standingOf(const Json& peer)
    {
        return Json{{"name", peer["name"]},           {"url", peer["url"]},
                    {"status", peer["status"]},       {"library_uuid", peer["library_uuid"]},
                    {"relay_url", peer["relay_url"]}, {"mailbox_id", peer["mailbox_id"]}};
    }

    Json bOnA() const { return peerNamed(a, "Library B"); }

    Installation& a = add("Library A", {.address = "127.0.0.2"});
    Installation& b = add("Library B", {.address = "127.0.0.3"});
    Installation& mallory = add("Mallory", {.address = "127.0.0.4"});
};

TEST_F(PinnedPeer, AnInviteInAPeersNameChangesNothingUntilThePeerSignsForIt)
{
    const auto bId = connectOverNetwork(a, b);
    ASSERT_NE(bId, 0);
    const auto saved = standingOf(bOnA());
    ASSERT_EQ(saved["mailbox_id"], b.config()["mailbox_id"]);

    // B's UUID, keys and address with Mallory's mailbox and token: B answers A's challenge at
    // its address, but B does not sign Mallory's mailbox.
    auto forged = inviteOf(b, "Library B");
    const auto malloryConfig = mallory.config();
    for (const char* key : {"relay_url", "mailbox_id", "relay_write_token"})
        forged[key] = malloryConfig[key];
    const auto refused = a.post("/api/peers/connect", forged);
    EXPECT_EQ(refused.status, 409) << refused.body.dump();
    EXPECT_EQ(standingOf(bOnA()), saved);

    // Blocked, B stays blocked: neither an invite that knows only B's UUID nor B's own invite
    // turns it active again.
    ASSERT_EQ(
        a.put("/api/peers/" + std::to_string(bId) + "/status", {{"status", "blocked"}}).status,
        200);
    for (const auto& invite : {Json{{"name", "Library B!"},
                                    {"url", ""},
                                    {"library_uuid", b.libraryUuid()},
                                    {"ed25519_public_key", b.config()["ed25519_public_key"]}},
                               inviteOf(b, "Library B")}) {
        const auto answer = a.post("/api/peers/connect", invite);
        EXPECT_EQ(answer.status / 100, 2) << answer.body.dump();
        EXPECT_EQ(bOnA()["status"], "blocked");
        EXPECT_EQ(bOnA()["name"], "Library B");
    }

    // Unblocked by its user, B moves to a new mailbox and its new invite is taken: B signs it.
    ASSERT_EQ(a.put("/api/peers/" + std::to_string(bId) + "/status", {{"status", "active"}}).status,
              200);
    ASSERT_EQ(b.del("/api/peers/relay/config").status, 200);
    ASSERT_EQ(b.post("/api/peers/relay/setup", {{"relay_url", hub.url()}}).status, 200);
    const auto renewed = inviteOf(b, "Library B");
    ASSERT_NE(renewed["mailbox_id"], saved["mailbox_id"]);
    const auto taken = a.post("/api/peers/connect", renewed);
    EXPECT_EQ(taken.status, 200) << taken.body.dump();
    EXPECT_EQ(bOnA()["mailbox_id"], renewed["mailbox_id"]);
    EXPECT_EQ(bOnA()["status"], "active");
    // And A's deposits go to B's new mailbox with B's token.
    const auto deposited =
        a.post("/api/peers/" + std::to_string(bId) + "/connection_request", Json::object());
    EXPECT_EQ(deposited.status, 200) << deposited.body.dump();
}

} // namespace
} // namespace vellumora::scenarios
