#include "hub/support/hub_fixture.h"

#include <gmock/gmock.h>

using namespace vellumora::hub::test;

namespace {

// A library that answers follow requests itself.
void requiresApproval(Json& record)
{
    record["requires_approval"] = true;
}

} // namespace

TEST_F(HubTest, FollowWaitsForApprovalAndCarriesTheSealedContact)
{
    const auto a = registerNode("lib-a", "Atelier");
    const auto b = registerNode("lib-b", "Bouquinerie", requiresApproval);

    const auto asked = post(a.path() + "/following", Json{{"node_id", "lib-b"}}, a.token);
    ASSERT_EQ(asked.status, 201) << asked.raw;
    EXPECT_EQ(asked.body.at("status"), "pending");
    EXPECT_EQ(asked.body.at("follower_node_id"), "lib-a");
    EXPECT_EQ(asked.body.at("followed_node_id"), "lib-b");
    EXPECT_TRUE(asked.body.at("resolved_at").is_null());
    const auto followId = asked.body.at("id").get<std::int64_t>();

    // Asking again answers the same follow.
    const auto again = post(a.path() + "/following", Json{{"node_id", "lib-b"}}, a.token);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body.at("id"), followId);

    const auto pending = get(b.path() + "/follow-requests", b.token).body.at("follows");
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].at("follower_display_name"), "Atelier");
    EXPECT_EQ(pending[0].at("follower_x25519_public_key"), "x25519-lib-a");
    EXPECT_TRUE(get(b.path() + "/followers", b.token).body.at("follows").empty());

    const auto approved =
        post(b.path() + "/follows/" + std::to_string(followId) + "/resolve",
             Json{{"decision", "approve"}, {"sealed_contact", "sealed:b-for-a"}}, b.token);
    ASSERT_EQ(approved.status, 200) << approved.raw;
    EXPECT_EQ(approved.body.at("status"), "active");
    EXPECT_FALSE(approved.body.at("resolved_at").is_null());

    const auto following = get(a.path() + "/following", a.token).body.at("follows");
    ASSERT_EQ(following.size(), 1u);
    EXPECT_EQ(following[0].at("status"), "active");
    EXPECT_EQ(following[0].at("encrypted_contact"), "sealed:b-for-a");
    EXPECT_EQ(get(b.path() + "/followers", b.token).body.at("follows").size(), 1u);
    EXPECT_TRUE(get(b.path() + "/follow-requests", b.token).body.at("follows").empty());

    // The follower's key is read from its current registration.
    auto rekeyed = nodeRecord("lib-a", "Atelier");
    rekeyed["x25519_public_key"] = "x25519-new";
    ASSERT_EQ(put(a.path(), rekeyed, a.token).status, 200);
    EXPECT_EQ(get(b.path() + "/followers", b.token)
                  .body.at("follows")[0]
                  .at("follower_x25519_public_key"),
              "x25519-new");

    ASSERT_EQ(del(a.path() + "/following/lib-b", a.token).status, 200);
    EXPECT_TRUE(get(a.path() + "/following", a.token).body.at("follows").empty());
    EXPECT_EQ(del(a.path() + "/following/lib-b", a.token).status, 404);
}

TEST_F(HubTest, FollowOfAnOpenLibraryIsActiveAtOnce)
{
    const auto a = registerNode("lib-a", "Atelier");
    registerNode("lib-b", "Bouquinerie");
    const auto reply = post(a.path() + "/following", Json{{"node_id", "lib-b"}}, a.token);
    ASSERT_EQ(reply.status, 201);
    EXPECT_EQ(reply.body.at("status"), "active");

    EXPECT_EQ(post(a.path() + "/following", Json{{"node_id", "lib-a"}}, a.token).status, 400);
    EXPECT_EQ(post(a.path() + "/following", Json{{"node_id", "lib-zz"}}, a.token).status, 404);
    EXPECT_EQ(post(a.path() + "/following", Json{{"node_id", "../x"}}, a.token).status, 400);
    EXPECT_EQ(post(a.path() + "/following", Json::object(), a.token).status, 400);
}

TEST_F(HubTest, RejectLetsTheLibraryAskAgainButBlockDoesNot)
{
    const auto a = registerNode("lib-a", "Atelier");
    const auto b = registerNode("lib-b", "Bouquinerie", requiresApproval);
    const auto resolve = [&](std::int64_t id, const std::string& decision) {
        return post(b.path() + "/follows/" + std::to_string(id) + "/resolve",
                    Json{{"decision", decision}}, b.token);
    };

    auto first = post(a.path() + "/following", Json{{"node_id", "lib-b"}}, a.token);
    const auto rejected = resolve(first.body.at("id").get<std::int64_t>(), "reject");
    ASSERT_EQ(rejected.status, 200) << rejected.raw;
    EXPECT_EQ(rejected.body.at("status"), "rejected");
    EXPECT_TRUE(get(a.path() + "/following", a.token).body.at("follows").empty());

    auto second = post(a.path() + "/following", Json{{"node_id", "lib-b"}}, a.token);
    ASSERT_EQ(second.status, 201);
    EXPECT_EQ(second.body.at("status"), "pending");
    const auto blocked = resolve(second.body.at("id").get<std::int64_t>(), "block");
    ASSERT_EQ(blocked.status, 200);
    EXPECT_EQ(blocked.body.at("status"), "blocked");

    EXPECT_TRUE(get(a.path() + "/following", a.token).body.at("follows").empty());
    const auto refused = post(a.path() + "/following", Json{{"node_id", "lib-b"}}, a.token);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body.at("code"), "follow_blocked");
    EXPECT_EQ(post(a.path() + "/borrow-requests",
                   Json{{"lender_node_id", "lib-b"}, {"isbn", "9780000000001"}}, a.token)
                  .status,
              403);
    // Unfollowing cannot lift a block.
    EXPECT_EQ(del(a.path() + "/following/lib-b", a.token).status, 404);
    EXPECT_EQ(resolve(second.body.at("id").get<std::int64_t>(), "approve").status, 404);
}

TEST_F(HubTest, OnlyTheFollowedLibraryDecides)
{
    const auto a = registerNode("lib-a", "Atelier");
    const auto b = registerNode("lib-b", "Bouquinerie", requiresApproval);
    const auto c = registerNode("lib-c", "Cabinet");
    const auto id = post(a.path() + "/following", Json{{"node_id", "lib-b"}}, a.token)
                        .body.at("id")
                        .get<std::int64_t>();
    const auto path = [&](const Registration& r, const std::string& followId) {
        return r.path() + "/follows/" + followId + "/resolve";
    };
    const Json approve{{"decision", "approve"}};

    EXPECT_EQ(post(path(c, std::to_string(id)), approve, c.token).status, 404);
    EXPECT_EQ(post(path(a, std::to_string(id)), approve, a.token).status, 404);
    EXPECT_EQ(post(path(b, "424242"), approve, b.token).status, 404);
    EXPECT_EQ(post(path(b, "9999999999999999999"), approve, b.token).status, 404);
    const auto badDecision =
        post(path(b, std::to_string(id)), Json{{"decision", "maybe"}}, b.token);
    EXPECT_EQ(badDecision.status, 400);
    EXPECT_THAT(badDecision.body.at("error").get<std::string>(), ::testing::HasSubstr("decision"));
    EXPECT_EQ(get(b.path() + "/follow-requests", b.token).body.at("follows")[0].at("status"),
              "pending");
}

TEST_F(HubTest, ContactsAreSealedPerActiveFollowerInOneBatch)
{
    const auto b = registerNode("lib-b", "Bouquinerie", requiresApproval);
    std::vector<Registration> followers;
    std::vector<std::int64_t> ids;
    for (const auto* id : {"lib-a", "lib-c", "lib-d"}) {
        followers.push_back(registerNode(id, id));
        ids.push_back(post(followers.back().path() + "/following", Json{{"node_id", "lib-b"}},
                           followers.back().token)
                          .body.at("id")
                          .get<std::int64_t>());
    }
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(post(b.path() + "/follows/" + std::to_string(ids[i]) + "/resolve",
                       Json{{"decision", "approve"}}, b.token)
                      .status,
                  200);
    }
    const auto contact = [&](std::size_t i) {
        return get(followers[i].path() + "/following", followers[i].token)
            .body.at("follows")[0]
            .at("encrypted_contact");
    };
    EXPECT_TRUE(contact(0).is_null());

    const auto synced = put(b.path() + "/followers/contacts",
                            Json{{"contacts",
                                  {{{"follow_id", ids[0]}, {"sealed_contact", "for-a"}},
                                   {{"follow_id", ids[1]}, {"sealed_contact", "for-c"}}}}},
                            b.token);
    ASSERT_EQ(synced.status, 200) << synced.raw;
    EXPECT_EQ(synced.body.at("updated"), 2);
    EXPECT_EQ(contact(0), "for-a");
    EXPECT_EQ(contact(1), "for-c");

    // A pending follower or a foreign follow id refuses the whole batch.
    const auto withPending = put(b.path() + "/followers/contacts",
                                 Json{{"contacts",
                                       {{{"follow_id", ids[0]}, {"sealed_contact", "new-a"}},
                                        {{"follow_id", ids[2]}, {"sealed_contact", "for-d"}}}}},
                                 b.token);
    EXPECT_EQ(withPending.status, 409);
    const auto unknown = put(b.path() + "/followers/contacts",
                             Json{{"contacts",
                                   {{{"follow_id", ids[0]}, {"sealed_contact", "new-a"}},
                                    {{"follow_id", 777777}, {"sealed_contact", "x"}}}}},
                             b.token);
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(put(b.path() + "/followers/contacts", Json{{"contacts", "nope"}}, b.token).status,
              400);
    EXPECT_EQ(contact(0), "for-a");
    EXPECT_TRUE(contact(2).is_null());
}

TEST_F(HubTest, RelayDetailsOfAFollowedLibraryNeedAnActiveFollow)
{
    const auto a = registerNode("lib-a", "Atelier");
    const auto b = registerNode("lib-b", "Bouquinerie", requiresApproval);
    const auto id = post(a.path() + "/following", Json{{"node_id", "lib-b"}}, a.token)
                        .body.at("id")
                        .get<std::int64_t>();
    EXPECT_EQ(get(a.path() + "/following/lib-b/relay", a.token).status, 403);
    ASSERT_EQ(post(b.path() + "/follows/" + std::to_string(id) + "/resolve",
                   Json{{"decision", "approve"}}, b.token)
                  .status,
              200);
    const auto relay = get(a.path() + "/following/lib-b/relay", a.token);
    ASSERT_EQ(relay.status, 200) << relay.raw;
    EXPECT_EQ(relay.body.at("relay_mailbox_id"), "mailbox-lib-b");
    EXPECT_EQ(relay.body.at("relay_write_token"), "relay-secret-lib-b");
    // The followed library does not get the follower's relay details this way.
    EXPECT_EQ(get(b.path() + "/following/lib-a/relay", b.token).status, 403);
}
