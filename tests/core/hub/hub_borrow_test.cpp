// Borrow requests between this library and another one through the hub: asking, answering,
// cancelling, and cleaning the closed ones of each direction.

#include "hub/support/hub_core_fixture.h"

#include <gmock/gmock.h>

using namespace vellumora;
using ::testing::HasSubstr;
using vellumora::testing::Json;

namespace {

// Exercises borrow requests from both ends of one hub. This library acts through `core.call`,
// while the other library acts by plain HTTP requests that carry its own token. An id obtained on
// one side is used to answer, cancel or look up the same request on the other side. Both libraries
// must be registered before a request can be made, so the set-up does that before each test body.
class HubBorrow : public vellumora::testing::HubCoreTest
{
protected:
    // The base set-up has to come first, because both registrations use the core and the hub it
    // prepares. Afterwards `b` holds the path and token that direct HTTP calls need.
    void SetUp() override
    {
        HubCoreTest::SetUp();
        registerLibrary();
        b = registerOther("lib-b", "Bücherstube");
    }

    // B asks us for a book, straight over HTTP.
    std::int64_t askUs(const std::string& isbn)
    {
        const auto reply = post(b.path() + "/borrow-requests",
                                Json{{"lender_node_id", kLibraryUuid}, {"isbn", isbn}}, b.token);
        // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in
        // a function that returns an id.
        EXPECT_EQ(reply.status, 201);
        // A reply object without an id gives 0, so the failure shows up in the caller's
        // comparisons instead of as an exception here.
        return reply.body.value("id", std::int64_t{0});
    }

    vellumora::testing::OtherLibrary b;
};

TEST_F(HubBorrow, OutgoingRequestAnsweredByTheLenderThenCleaned)
{
    const auto created = core.call<protocol::HubDirectoryCreateBorrowRequest>(
        std::string("lib-b"), std::string("9782070612758"), std::string());
    EXPECT_EQ(created.status, "pending");
    EXPECT_EQ(created.requesterNodeId, kLibraryUuid);
    EXPECT_EQ(created.lenderNodeId, "lib-b");
    // An empty title is accepted and comes back as an empty string. The two display names were not
    // passed in the call; they come from the registrations.
    EXPECT_EQ(created.bookTitle, "");
    EXPECT_EQ(created.requesterDisplayName, "Ma Bibliothèque");
    EXPECT_EQ(created.lenderDisplayName, "Bücherstube");

    // The lender's view must show the very record the core created, which is why the ids are
    // compared.
    const auto incoming = get(b.path() + "/borrow-requests/incoming", b.token).body["requests"];
    ASSERT_EQ(incoming.size(), 1u);
    EXPECT_EQ(incoming[0]["id"], created.id);
    // A pending request does not count as closed.
    EXPECT_EQ(core.call<protocol::CountClosedOutgoingRequests>(), 0);

    ASSERT_EQ(post(b.path() + "/borrow-requests/" + std::to_string(created.id) + "/resolve",
                   Json{{"decision", "accept"}}, b.token)
                  .status,
              200);
    const auto outgoing = core.call<protocol::HubDirectoryOutgoingBorrowRequests>();
    ASSERT_EQ(outgoing.size(), 1u);
    EXPECT_EQ(outgoing[0].status, "accepted");
    EXPECT_TRUE(outgoing[0].resolvedAt.has_value());

    // The accepted request is a loan in progress, not a closed request; a declined one is closed,
    // and a third one stays pending: the count and the deletion cover the declined one only.
    const auto declined = core.call<protocol::HubDirectoryCreateBorrowRequest>(
        std::string("lib-b"), std::string("9782070360512"), std::string("Vendredi"));
    ASSERT_EQ(post(b.path() + "/borrow-requests/" + std::to_string(declined.id) + "/resolve",
                   Json{{"decision", "reject"}}, b.token)
                  .status,
              200);
    core.call<protocol::HubDirectoryCreateBorrowRequest>(
        std::string("lib-b"), std::string("9782070413119"), std::string("Le Horla"));
    EXPECT_EQ(core.call<protocol::CountClosedOutgoingRequests>(), 1);
    EXPECT_EQ(core.call<protocol::DeleteClosedOutgoingRequests>(), 1u);
    EXPECT_EQ(core.call<protocol::CountClosedOutgoingRequests>(), 0);
    const auto left = core.call<protocol::HubDirectoryOutgoingBorrowRequests>();
    // Three requests were created and one was deleted, which leaves two.
    ASSERT_EQ(left.size(), 2u);
    // The list runs newest first: the request created last is at index 0, the accepted one from
    // the start of the test at index 1.
    EXPECT_EQ(left[0].bookTitle, "Le Horla");
    EXPECT_EQ(left[1].status, "accepted");
    // The lender's own list is its own to clean.
    EXPECT_EQ(get(b.path() + "/borrow-requests/incoming", b.token).body["requests"].size(), 3u);
}

TEST_F(HubBorrow, IncomingRequestsAnsweredAndCancelledOnesCleaned)
{
    // The order of these two calls matters, since the list checks below expect the later id at
    // index 0.
    const auto first = askUs("9782070612758");
    const auto second = askUs("9782070360512");
    auto incoming = core.call<protocol::HubDirectoryIncomingBorrowRequests>();
    ASSERT_EQ(incoming.size(), 2u);
    EXPECT_EQ(incoming[0].id, second); // newest first
    EXPECT_EQ(incoming[1].requesterDisplayName, "Bücherstube");

    const auto rejected = core.call<protocol::HubDirectoryResolveBorrowRequest>(
        first, std::string("reject"), std::nullopt);
    EXPECT_EQ(rejected.status, "rejected");
    // A decision is final: accepting after the rejection is answered with a conflict, not with a
    // changed status.
    EXPECT_THAT(errorOf<protocol::HubDirectoryResolveBorrowRequest>(first, std::string("accept"),
                                                                    std::nullopt),
                HasSubstr("Hub error 409:"));
    // B withdraws the other one.
    ASSERT_EQ(post(b.path() + "/borrow-requests/" + std::to_string(second) + "/cancel",
                   Json::object(), b.token)
                  .status,
              200);
    // Closed requests stay in the incoming list until they are deleted, so the size is still 2 and
    // the withdrawn one keeps its place at the front.
    incoming = core.call<protocol::HubDirectoryIncomingBorrowRequests>();
    ASSERT_EQ(incoming.size(), 2u);
    EXPECT_EQ(incoming[0].status, "cancelled");

    // Both ways of closing count here: one request was rejected by us, the other cancelled by its
    // sender.
    EXPECT_EQ(core.call<protocol::CountClosedIncomingRequests>(), 2);
    EXPECT_EQ(core.call<protocol::DeleteClosedIncomingRequests>(), 2u);
    EXPECT_TRUE(core.call<protocol::HubDirectoryIncomingBorrowRequests>().empty());
    // Deleting when nothing is left reports 0 and is no error.
    EXPECT_EQ(core.call<protocol::DeleteClosedIncomingRequests>(), 0u);
}

TEST_F(HubBorrow, OwnPendingRequestCancelled)
{
    const auto created = core.call<protocol::HubDirectoryCreateBorrowRequest>(
        std::string("lib-b"), std::string("9782070612758"), std::string("Le Petit Prince"));
    core.call<protocol::HubDirectoryCancelBorrowRequest>(created.id);
    // Cancelling takes the request out of our own list at once, while the lender still sees it,
    // marked as cancelled.
    EXPECT_TRUE(core.call<protocol::HubDirectoryOutgoingBorrowRequests>().empty());
    const auto lender = get(b.path() + "/borrow-requests/incoming", b.token).body["requests"];
    ASSERT_EQ(lender.size(), 1u);
    EXPECT_EQ(lender[0]["status"], "cancelled");
    // A second cancel of the same id is answered as not found, in line with its absence from our
    // outgoing list.
    EXPECT_THAT(errorOf<protocol::HubDirectoryCancelBorrowRequest>(created.id),
                HasSubstr("Hub error 404"));
}

TEST_F(HubBorrow, RefusalsOfTheHubReachTheCaller)
{
    const auto closed =
        registerOther("lib-c", "Closed", [](Json& r) { r["allow_borrowing"] = false; });
    // The lender exists but does not lend, which gives 403; the unknown node in the next check
    // gives 404.
    EXPECT_THAT(errorOf<protocol::HubDirectoryCreateBorrowRequest>(
                    closed.nodeId, std::string("9782070612758"), std::string()),
                HasSubstr("Hub error 403:"));
    EXPECT_THAT(errorOf<protocol::HubDirectoryCreateBorrowRequest>(
                    std::string("nobody"), std::string("9782070612758"), std::string()),
                HasSubstr("Hub error 404"));
    // The id is 2 to the power of 40, about 1.1 million million, far beyond the ids a new hub
    // hands out. The shift starts from a 64-bit value because a 32-bit int cannot be shifted that
    // far.
    EXPECT_THAT(errorOf<protocol::HubDirectoryResolveBorrowRequest>(
                    std::int64_t{1} << 40, std::string("accept"), std::nullopt),
                HasSubstr("Hub error 404"));
}

TEST_F(HubBorrow, NoRequestsWithoutARegistration)
{
    // The request is made while the registration still exists, so the empty results below come
    // after a list that had an entry.
    askUs("9782070612758");
    core.call<protocol::HubDirectoryPurgeConfig>();
    // Without a registration, reading, counting and deleting give empty results, whereas creating
    // a request is an error.
    EXPECT_TRUE(core.call<protocol::HubDirectoryIncomingBorrowRequests>().empty());
    EXPECT_EQ(core.call<protocol::CountClosedIncomingRequests>(), 0);
    EXPECT_EQ(core.call<protocol::DeleteClosedIncomingRequests>(), 0u);
    EXPECT_THAT(errorOf<protocol::HubDirectoryCreateBorrowRequest>(
                    std::string("lib-b"), std::string("9782070612758"), std::string()),
                HasSubstr("not registered"));
}

} // namespace
