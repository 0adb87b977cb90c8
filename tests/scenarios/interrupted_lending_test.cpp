// The borrower's core ends in the middle of a loan (a crash, a power cut): its request is out, the
// lender's answer is not back. When it starts again the loan goes on, with nothing lost and
// nothing twice.

#include "support/library_network.h"

namespace vellumora::scenarios {
namespace {

class InterruptedLending : public Scenario
{
protected:
    Reply ask(const Installation& borrower, std::int64_t lenderId) const
    {
        return borrower.post(
            "/api/peers/request",
            {{"peer_id", lenderId}, {"book_isbn", "9780441013593"}, {"book_title", "Dune"}});
    }
    // B, connected to A, asks A for its Dune; answers B's id for A.
    std::int64_t askForDune(Installation& a, Installation& b) const
    {
        addBookWithCopy(a, "Dune", "9780441013593");
        a.setModules({"network"});
        const auto aOnB = connectOverNetwork(b, a);
        EXPECT_EQ(ask(b, aOnB).body.value("status", ""), "pending");
        return aOnB;
    }
    // Each side holds the loan once: one request, one borrowed copy, one loan.
    void expectOneLoan(const Installation& lender, const Installation& borrower) const
    {
        EXPECT_EQ(lender.get("/api/peers/requests").body.size(), 1u);
        EXPECT_EQ(borrower.get("/api/peers/requests/outgoing").body.size(), 1u);
        EXPECT_EQ(requestFor(borrower, "outgoing", "Dune")["status"], "accepted");
        EXPECT_EQ(borrowedOn(borrower).size(), 1u);
        EXPECT_EQ(loansOn(lender, "active").size(), 1u);
    }
};

TEST_F(InterruptedLending, AnAcceptanceWhileTheBorrowerIsDownReachesItWhenItIsBack)
{
    auto& a = add("Library A", {.address = "127.0.0.2", .relay = false});
    auto& b = add("Library B", {.address = "127.0.0.3", .relay = false});
    const auto aOnB = askForDune(a, b);

    b.crash();
    const auto received = requestFor(a, "incoming", "Dune");
    ASSERT_EQ(a.put("/api/peers/requests/" + std::to_string(received["id"].get<int>()),
                    {{"status", "accepted"}})
                  .status,
              200)
        << "A's decision does not wait for B";

    b.restart();
    EXPECT_TRUE(borrowedOn(b).empty()) << "nobody reached B yet";
    // B's loans screen asks how its requests stand, twice (it reloads): one loan, one copy.
    ASSERT_EQ(b.post("/api/peers/requests/outgoing/sync").status, 200);
    ASSERT_EQ(b.post("/api/peers/requests/outgoing/sync").status, 200);
    expectOneLoan(a, b);
    EXPECT_EQ(borrowedOn(b)[0]["lender_peer_id"], aOnB);
}

// What an older core left on the borrower: the request accepted and announced, its borrowed copy
// never made (it waited for the library's set-up). The next status refresh makes the copy and
// announces nothing again.
TEST_F(InterruptedLending, AnAcceptanceAnOlderCoreLeftWithoutItsCopyGetsItAndOneNotice)
{
    auto& a = add("Library A", {.address = "127.0.0.2", .relay = false});
    auto& b = add("Library B", {.address = "127.0.0.3", .relay = false});
    askForDune(a, b);
    const auto received = requestFor(a, "incoming", "Dune");
    ASSERT_EQ(a.put("/api/peers/requests/" + std::to_string(received["id"].get<int>()),
                    {{"status", "accepted"}})
                  .status,
              200);
    ASSERT_TRUE(eventually([&] { return borrowedOn(b).size() == 1; })) << b.log();

    b.stop();
    // The older core's notice carried no key of its own.
    execSql(b, "DELETE FROM copies WHERE status = 'borrowed'; "
               "UPDATE peer_borrow_requests SET copy_id = NULL WHERE direction = 'outgoing'; "
               "UPDATE notifications SET dedupe_key = NULL WHERE event_type = 'borrow_accepted';");
    b.restart();
    ASSERT_TRUE(borrowedOn(b).empty());
    ASSERT_EQ(b.post("/api/peers/requests/outgoing/sync").status, 200);
    expectOneLoan(a, b);
    EXPECT_EQ(
        queryRows(b, "SELECT id FROM notifications WHERE event_type = 'borrow_accepted'").size(),
        1u);
}

TEST_F(InterruptedLending, AnAnswerLeftInTheMailboxIsTakenAtTheNextStart)
{
    auto& a = add("Library A", {.address = std::nullopt});
    auto& b = add("Library B", {.address = "127.0.0.3"});
    addBookWithCopy(a, "Dune", "9780441013593");
    a.setModules({"network", "auto_approve_loans"});
    const auto aOnB = connectThroughRelay(b, a);
    ASSERT_TRUE(
        eventually([&] { return peerNamed(a, "Library B").value("status", "") == "active"; }));

    ASSERT_EQ(ask(b, aOnB).body.value("status", ""), "pending");
    b.crash();
    // A takes the request from its mailbox and lends Dune by itself; its answer waits in B's.
    ASSERT_TRUE(eventually([&] { return loansOn(a, "active").size() == 1; }));

    b.restart();
    ASSERT_TRUE(eventually([&] { return borrowedOn(b).size() == 1; }));
    ASSERT_EQ(b.post("/api/peers/requests/outgoing/sync").status, 200);
    expectOneLoan(a, b);
}

} // namespace
} // namespace vellumora::scenarios
