// A and B only follow each other in the hub directory: no connection, no address of each other.
// B borrows through the hub's borrow requests, and the loan is kept the same on both sides until
// the book is back, whichever side says so.

#include "support/library_network.h"

namespace vellumora::scenarios {
namespace {

class LendingThroughTheHub : public Scenario
{
protected:
    Installation& a = add("Library A", {.address = std::nullopt, .relay = false});
    Installation& b = add("Library B", {.address = std::nullopt, .relay = false});

    void SetUp() override
    {
        for (auto* library : {&a, &b})
            ASSERT_EQ(library
                          ->post("/api/hub/register", {{"node_id", library->libraryUuid()},
                                                       {"display_name", library->name()}})
                          .status,
                      200);
        ASSERT_EQ(b.post("/api/hub/follow", {{"node_id", "library-a"}}).status, 200);
        ASSERT_EQ(a.post("/api/hub/follow", {{"node_id", "library-b"}}).status, 200);
    }

    // B asks A for Dune; A's requests tab accepts it.
    void borrowDune()
    {
        const auto asked = b.post(
            "/api/hub/borrow-requests",
            {{"lender_node_id", "library-a"}, {"isbn", "9780441013593"}, {"book_title", "Dune"}});
        ASSERT_EQ(asked.status, 200) << asked.body.dump();
        const auto accepted = a.post("/api/hub/borrow-requests/" +
                                         std::to_string(asked.body["id"].get<int>()) + "/resolve",
                                     {{"decision", "accept"}});
        ASSERT_EQ(accepted.status, 200) << accepted.body.dump();
        // B's requests tab reads its list: the book is B's to hold.
        ASSERT_EQ(b.get("/api/hub/borrow-requests/outgoing").status, 200);
    }
};

TEST_F(LendingThroughTheHub, ALoanClosesOnBothSidesWhetherTheLenderOrTheBorrowerEndsIt)
{
    const auto dune = addBookWithCopy(a, "Dune", "9780441013593");
    ASSERT_EQ(a.put("/api/loans/settings", {{"default_loan_duration_days", 10}}).status, 200);

    borrowDune();
    ASSERT_EQ(copiesOf(a, dune)[0]["status"], "loaned");
    const auto lent = loansOn(a, "active");
    ASSERT_EQ(lent.size(), 1u);
    EXPECT_EQ(lent[0]["contact_name"], "Library B");
    ASSERT_EQ(borrowedOn(b).size(), 1u);
    EXPECT_EQ(borrowedOn(b)[0]["title"], "Dune");
    EXPECT_EQ(borrowedOn(b)[0]["lender_display_name"], "Library A");
    EXPECT_EQ(borrowedOn(b)[0]["borrow_due_date"], lent[0]["due_date"]);
    // Listed again, nothing is made twice.
    b.get("/api/hub/borrow-requests/outgoing");
    EXPECT_EQ(borrowedOn(b).size(), 1u);

    // A takes Dune back from its page (the loan of that copy): B's copy goes at its next list.
    ASSERT_EQ(a.post("/api/loans/" + std::to_string(lent[0]["id"].get<int>()) + "/return").status,
              200);
    EXPECT_EQ(copiesOf(a, dune)[0]["status"], "available");
    b.get("/api/hub/borrow-requests/outgoing");
    EXPECT_TRUE(borrowedOn(b).empty());

    // Lent again; this time B hands it back, and A's loan closes at its next list.
    borrowDune();
    ASSERT_EQ(borrowedOn(b).size(), 1u);
    const auto handedBack = b.post("/api/peers/return_book", {{"copy_id", borrowedOn(b)[0]["id"]}});
    ASSERT_EQ(handedBack.status, 200) << handedBack.body.dump();
    EXPECT_TRUE(borrowedOn(b).empty());
    a.get("/api/hub/borrow-requests/incoming");
    EXPECT_TRUE(loansOn(a, "active").empty());
    EXPECT_EQ(copiesOf(a, dune)[0]["status"], "available");
}

TEST_F(LendingThroughTheHub, WithoutAnAvailableCopyNothingIsAccepted)
{
    const auto asked = b.post("/api/hub/borrow-requests",
                              {{"lender_node_id", "library-a"}, {"isbn", "9780156027601"}});
    ASSERT_EQ(asked.status, 200) << asked.body.dump();
    const auto refused = a.post("/api/hub/borrow-requests/" +
                                    std::to_string(asked.body["id"].get<int>()) + "/resolve",
                                {{"decision", "accept"}});
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(a.get("/api/hub/borrow-requests/incoming").body["requests"][0]["status"], "pending");
    EXPECT_TRUE(loansOn(a, "active").empty());
}

} // namespace
} // namespace vellumora::scenarios
