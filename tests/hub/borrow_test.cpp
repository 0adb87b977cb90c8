/*
 * Follows borrow requests between two registered libraries through the hub's HTTP routes, from
 * pending to accepted, rejected, cancelled or returned. The fixture registers both libraries
 * before each test; its helpers then create a request as the borrower, act on it as either side
 * and list it from either side. Requests are named by the id the hub returned on creation, and
 * each call carries the token of the library that acts. The tests check the answers and then read
 * the lists again, because the same request can be visible to one side and gone for the other.
 */
#include "hub/support/hub_fixture.h"

#include <gmock/gmock.h>

using namespace vellumora::hub::test;

namespace {

Json request(const std::string& lender, const std::string& isbn, const std::string& title = {})
{
    return Json{{"lender_node_id", lender}, {"isbn", isbn}, {"book_title", title}};
}

// Keeps the order of the reply, so callers can check the sorting as well as the content.
std::vector<std::string> statuses(const Json& reply)
{
    std::vector<std::string> result;
    for (const auto& r : reply.at("requests"))
        result.push_back(r.at("status").get<std::string>());
    return result;
}

} // namespace

// Registers two libraries for each test: the first asks for books and the second lends them. The
// base SetUp runs first, since registering needs the hub it prepares.
class BorrowTest : public HubTest
{
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        a = registerNode("lib-a", "Atelier");
        b = registerNode("lib-b", "Bouquinerie");
    }

    // Returns the new request's id. The status check is an EXPECT because ASSERT macros work only
    // in functions returning void. If the reply has no id the result is 0, and the test goes on
    // with that.
    std::int64_t create(const std::string& isbn, const std::string& title = "A title")
    {
        const auto reply =
            post(a.path() + "/borrow-requests", request("lib-b", isbn, title), a.token);
        EXPECT_EQ(reply.status, 201) << reply.raw;
        return reply.body.value("id", std::int64_t{0});
    }
    // The acting library's own path and token are used together, so passing another registration
    // tests what that library may do to the same id.
    Reply act(const Registration& who, std::int64_t id, const std::string& action,
              const Json& body = Json::object())
    {
        return post(who.path() + "/borrow-requests/" + std::to_string(id) + "/" + action, body,
                    who.token);
    }
    // An empty state leaves the query out, and the list then covers open and closed requests
    // alike.
    Reply list(const Registration& who, const std::string& side, const std::string& state = {})
    {
        return get(who.path() + "/borrow-requests/" + side +
                       (state.empty() ? "" : "?state=" + state),
                   who.token);
    }

    Registration a;
    Registration b;
};

TEST_F(BorrowTest, RequestsAreAcceptedRejectedAndCancelled)
{
    // The title is empty on purpose: unlike the ISBN it may be, and it comes back as an empty
    // string.
    const auto created =
        post(a.path() + "/borrow-requests", request("lib-b", "9782070368228", ""), a.token);
    ASSERT_EQ(created.status, 201) << created.raw;
    EXPECT_EQ(created.body.at("status"), "pending");
    EXPECT_EQ(created.body.at("book_title"), "");
    EXPECT_EQ(created.body.at("requester_display_name"), "Atelier");
    EXPECT_EQ(created.body.at("lender_display_name"), "Bouquinerie");
    EXPECT_TRUE(created.body.at("resolved_at").is_null());
    const auto first = created.body.at("id").get<std::int64_t>();

    ASSERT_EQ(list(b, "incoming").body.at("requests").size(), 1u);
    EXPECT_EQ(list(a, "outgoing").body.at("requests")[0].at("id"), first);
    EXPECT_TRUE(list(a, "incoming").body.at("requests").empty());

    const auto accepted = act(b, first, "resolve", Json{{"decision", "accept"}});
    ASSERT_EQ(accepted.status, 200) << accepted.raw;
    EXPECT_EQ(accepted.body.at("status"), "accepted");
    EXPECT_FALSE(accepted.body.at("resolved_at").is_null());
    // A decision is final. The opposite one is answered with 409 and does not overwrite the first.
    const auto twice = act(b, first, "resolve", Json{{"decision", "reject"}});
    EXPECT_EQ(twice.status, 409);
    EXPECT_EQ(twice.body.at("code"), "borrow_request_closed");

    const auto second = create("9780000000002");
    EXPECT_EQ(act(b, second, "resolve", Json{{"decision", "reject"}}).body.at("status"),
              "rejected");

    // A cancelled request leaves the requester's lists at once; the lender still sees it.
    const auto third = create("9780000000003");
    const auto cancelled = act(a, third, "cancel");
    ASSERT_EQ(cancelled.status, 200);
    EXPECT_EQ(cancelled.body.at("status"), "cancelled");
    EXPECT_THAT(statuses(list(a, "outgoing").body),
                ::testing::UnorderedElementsAre("accepted", "rejected"));
    // The order matters here: newest request first, so the third, the second, then the first. The
    // requester's list above is compared without regard to order.
    EXPECT_THAT(statuses(list(b, "incoming").body),
                ::testing::ElementsAre("cancelled", "rejected", "accepted"));
    // The request is still in the lender's list but closed, so the answer is 409 and not the 404
    // of an unknown id.
    EXPECT_EQ(act(b, third, "resolve", Json{{"decision", "accept"}}).status, 409);
}

TEST_F(BorrowTest, OnlyTheRightSideActsOnARequest)
{
    const auto c = registerNode("lib-c", "Cabinet");
    const auto id = create("9780000000001");
    const Json accept{{"decision", "accept"}};
    // A library on the wrong side gets the same 404 as for an id that does not exist, whether it
    // belongs to the request or is a stranger like lib-c.
    EXPECT_EQ(act(a, id, "resolve", accept).status, 404) << "the requester cannot accept";
    EXPECT_EQ(act(b, id, "cancel").status, 404) << "the lender cannot cancel";
    EXPECT_EQ(act(c, id, "resolve", accept).status, 404);
    EXPECT_EQ(act(c, id, "cancel").status, 404);
    EXPECT_EQ(act(b, 987654, "resolve", accept).status, 404);
    // The decision is the verb "accept"; the resulting status "accepted" is not understood, and
    // neither is a body without a decision.
    EXPECT_EQ(act(b, id, "resolve", Json{{"decision", "accepted"}}).status, 400);
    EXPECT_EQ(act(b, id, "resolve").status, 400);
    // After all these refused calls the request must still be pending, which shows that none of
    // them changed it.
    EXPECT_EQ(statuses(list(b, "incoming").body), std::vector<std::string>{"pending"});
}

TEST_F(BorrowTest, ClosedCountsAndDeletionsCoverTheSameRequests)
{
    // Five requests, one for each status: accepted, returned, rejected, cancelled and pending. The
    // return has to follow the acceptance, as a pending request cannot be returned.
    const auto lent = create("9780000000001");
    const auto returned = create("9780000000005");
    const auto rejected = create("9780000000002");
    const auto cancelled = create("9780000000003");
    create("9780000000004");
    act(b, lent, "resolve", Json{{"decision", "accept"}});
    act(b, returned, "resolve", Json{{"decision", "accept"}});
    act(a, returned, "return");
    act(b, rejected, "resolve", Json{{"decision", "reject"}});
    act(a, cancelled, "cancel");

    // A book still lent is no closed request: its loan goes on until the book is back.
    EXPECT_EQ(list(b, "incoming", "closed").body.at("requests").size(), 3u);
    // For the lender, returned, rejected and cancelled are closed, which makes 3; accepted and
    // pending are open, which makes 2. The requester counts only 2 closed, because the cancelled
    // one has left that side's lists.
    EXPECT_EQ(list(b, "incoming", "open").body.at("requests").size(), 2u);
    EXPECT_EQ(list(a, "outgoing", "closed").body.at("requests").size(), 2u);
    EXPECT_EQ(list(a, "outgoing", "later").status, 400);

    const auto lenderCleared = del(b.path() + "/borrow-requests/incoming/closed", b.token);
    ASSERT_EQ(lenderCleared.status, 200);
    // The number deleted equals the number listed as closed before, and the two open requests
    // stay.
    EXPECT_EQ(lenderCleared.body.at("deleted"), 3);
    EXPECT_THAT(statuses(list(b, "incoming").body),
                ::testing::UnorderedElementsAre("pending", "accepted"));
    // Clearing one side leaves the other side's view alone.
    EXPECT_EQ(list(a, "outgoing", "closed").body.at("requests").size(), 2u);

    EXPECT_EQ(del(a.path() + "/borrow-requests/outgoing/closed", a.token).body.at("deleted"), 2);
    // Clearing again is no error: nothing is left to delete, so the count is 0.
    EXPECT_EQ(del(a.path() + "/borrow-requests/outgoing/closed", a.token).body.at("deleted"), 0);
    EXPECT_THAT(statuses(list(a, "outgoing").body),
                ::testing::UnorderedElementsAre("pending", "accepted"));
}

TEST_F(BorrowTest, AnAcceptedRequestIsALoanUntilEitherSideSaysTheBookIsBack)
{
    const auto lent = create("9780000000001");
    EXPECT_EQ(act(a, lent, "return").status, 409) << "nothing is lent before the lender accepts";
    // February has no 30th, so the date is refused and the request stays pending. Otherwise the
    // acceptance that follows would get 409.
    EXPECT_EQ(
        act(b, lent, "resolve", Json{{"decision", "accept"}, {"due_date", "2027-02-30"}}).status,
        400);
    const auto accepted =
        act(b, lent, "resolve", Json{{"decision", "accept"}, {"due_date", "2027-01-15"}});
    ASSERT_EQ(accepted.status, 200) << accepted.raw;
    // Read from the requester's list, to show that the date set by the lender reaches the other
    // side.
    EXPECT_EQ(list(a, "outgoing").body.at("requests")[0].at("due_date"), "2027-01-15");

    const auto c = registerNode("lib-c", "Cabinet");
    EXPECT_EQ(act(c, lent, "return").status, 404) << "only the two libraries of the loan";
    const auto back = act(b, lent, "return");
    ASSERT_EQ(back.status, 200) << back.raw;
    EXPECT_EQ(back.body.at("status"), "returned");
    EXPECT_FALSE(back.body.at("returned_at").is_null());
    // Unlike a second decision, a second return is not a conflict, so both libraries may report
    // the same book without agreeing who does it.
    EXPECT_EQ(act(a, lent, "return").status, 200) << "said twice, by the other side: no change";
    EXPECT_EQ(statuses(list(a, "outgoing").body), std::vector<std::string>{"returned"});
}

TEST_F(BorrowTest, RequestsNeedALenderThatLends)
{
    // The callback edits the record before it is sent, so this library is registered with
    // borrowing switched off from the start.
    const auto closed =
        registerNode("lib-c", "Cabinet", [](Json& r) { r["allow_borrowing"] = false; });
    const auto refused =
        post(a.path() + "/borrow-requests", request("lib-c", "9780000000001"), a.token);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body.at("code"), "borrowing_not_allowed");

    // A library cannot borrow from itself: 400, where an unknown lender gets 404 and one that does
    // not lend gets 403.
    EXPECT_EQ(
        post(a.path() + "/borrow-requests", request("lib-a", "9780000000001"), a.token).status,
        400);
    EXPECT_EQ(
        post(a.path() + "/borrow-requests", request("lib-zz", "9780000000001"), a.token).status,
        404);
    // An empty ISBN is refused just like the missing one in the next call.
    EXPECT_EQ(post(a.path() + "/borrow-requests", request("lib-b", ""), a.token).status, 400);
    EXPECT_EQ(
        post(a.path() + "/borrow-requests", Json{{"lender_node_id", "lib-b"}}, a.token).status,
        400);
    // None of the refused requests may have been stored.
    EXPECT_TRUE(list(a, "outgoing").body.at("requests").empty());
}
