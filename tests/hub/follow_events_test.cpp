// A follow drops a small event into the followed library's relay mailbox, but only into the
// mailbox its registration holds the write token of.

#include "support/hub_fixture.h"

#include <sodium.h>

using namespace vellumora::hub::test;

namespace {

class FollowEventsTest : public HubTest
{
protected:
    struct Box
    {
        std::string id, writeToken, readToken;
    };

    Box mailbox()
    {
        const auto reply = post("/api/relay/mailbox", Json::object());
        EXPECT_EQ(reply.status, 201) << reply.raw;
        return {reply.body.value("mailbox_id", ""), reply.body.value("write_token", ""),
                reply.body.value("read_token", "")};
    }

    std::vector<Json> events(const Box& box)
    {
        const auto reply = get("/api/relay/mailbox/" + box.id + "/messages", box.readToken);
        EXPECT_EQ(reply.status, 200) << reply.raw;
        std::vector<Json> out;
        for (const auto& m : reply.body.value("messages", Json::array()))
            out.push_back(Json::parse(fromBase64(m.at("body").get<std::string>())));
        return out;
    }

    Registration withMailbox(const std::string& nodeId, const Box& box, bool approval,
                             const std::string& writeToken)
    {
        return registerNode(nodeId, nodeId + " library", [&](Json& r) {
            r["requires_approval"] = approval;
            r["relay_url"] = "http://127.0.0.1/relay";
            r["relay_mailbox_id"] = box.id;
            r["relay_write_token"] = writeToken;
        });
    }
};

} // namespace

TEST_F(FollowEventsTest, TheFollowedLibraryLearnsOfNewFollowersAndRequests)
{
    const auto openBox = mailbox();
    const auto closedBox = mailbox();
    const auto open = withMailbox("open-shelf", openBox, false, openBox.writeToken);
    const auto closed = withMailbox("closed-shelf", closedBox, true, closedBox.writeToken);
    const auto reader = registerNode("reader", "Reader's Nook");

    EXPECT_EQ(post(reader.path() + "/following", {{"node_id", open.nodeId}}, reader.token).status,
              201);
    EXPECT_EQ(post(reader.path() + "/following", {{"node_id", closed.nodeId}}, reader.token).status,
              201);
    // Asking again changes nothing and announces nothing.
    EXPECT_EQ(post(reader.path() + "/following", {{"node_id", open.nodeId}}, reader.token).status,
              200);

    const auto opened = events(openBox);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["type"], "new_follower");
    EXPECT_EQ(opened[0]["follower_node_id"], "reader");
    EXPECT_EQ(opened[0]["follower_display_name"], "Reader's Nook");
    EXPECT_TRUE(opened[0]["follow_id"].is_number_integer());
    const auto asked = events(closedBox);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]["type"], "follow_request");
}

TEST_F(FollowEventsTest, AMailboxWhoseTokenTheRegistrationDoesNotHoldGetsNothing)
{
    const auto victim = mailbox();
    const auto other = mailbox();
    // Names someone else's mailbox with a token of another one.
    const auto target = withMailbox("target", victim, false, other.writeToken);
    const auto reader = registerNode("reader", "Reader");
    EXPECT_EQ(post(reader.path() + "/following", {{"node_id", target.nodeId}}, reader.token).status,
              201);
    EXPECT_TRUE(events(victim).empty());
    EXPECT_TRUE(events(other).empty());
}
