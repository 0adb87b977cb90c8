// B opens A's invite, connects, browses A's catalogue and borrows a book A lends; the loan is
// followed on both libraries until the book is back.

#include "support/library_network.h"

#include <httplib.h>

#include <ctime>

namespace vellumora::scenarios {
namespace {

// The local calendar day `days` from today, as the loans carry it.
std::string dayFromToday(int days)
{
    std::time_t t = std::time(nullptr) + static_cast<std::time_t>(days) * 24 * 3600;
    std::tm local{};
    ::localtime_r(&t, &local);
    char text[11];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::string path(const std::string& prefix, const Json& id)
{
    return prefix + std::to_string(id.get<std::int64_t>());
}

class LendingBetweenLibraries : public Scenario
{
protected:
    Installation& a = add("Library A", {.address = "127.0.0.2"});
    Installation& b = add("Library B", {.address = "127.0.0.3"});

    // B asks A for `title` (the borrow button of A's library on B).
    Reply ask(std::int64_t aOnB, const std::string& title, const std::string& isbn)
    {
        return b.post("/api/peers/request",
                      {{"peer_id", aOnB}, {"book_isbn", isbn}, {"book_title", title}});
    }
};

TEST_F(LendingBetweenLibraries, ALoanAcceptedByHandIsReturnedFromTheLendersBookPage)
{
    const auto dune = addBookWithCopy(a, "Dune", "9780441013593");
    a.setModules({"network", "connection_validation"});
    ASSERT_EQ(a.put("/api/loans/settings", {{"default_loan_duration_days", 14}}).status, 200);

    const auto aOnB = connectOverNetwork(b, a);
    ASSERT_NE(aOnB, 0);
    // With validation on, A's user accepts B first.
    EXPECT_EQ(peerNamed(a, "Library B").value("connection_status", ""), "pending");
    approveConnection(a, "Library B");

    const auto browsed = b.post("/api/peers/proxy_search", {{"peer_url", a.url()}, {"query", ""}});
    ASSERT_EQ(browsed.status, 200) << browsed.body.dump();
    ASSERT_EQ(browsed.body["books"].size(), 1u);
    EXPECT_EQ(browsed.body["books"][0]["title"], "Dune");

    ASSERT_EQ(ask(aOnB, "Dune", "9780441013593").status, 200);
    const auto received = requestFor(a, "incoming", "Dune");
    ASSERT_EQ(received.value("status", ""), "pending");
    EXPECT_TRUE(borrowedOn(b).empty());

    ASSERT_EQ(a.put(path("/api/peers/requests/", received["id"]), {{"status", "accepted"}}).status,
              200);
    const auto due = dayFromToday(14);
    EXPECT_EQ(copiesOf(a, dune)[0]["status"], "loaned");
    const auto loans = loansOn(a, "active");
    ASSERT_EQ(loans.size(), 1u);
    EXPECT_EQ(loans[0]["due_date"], due);
    EXPECT_EQ(loans[0]["contact_name"], "Library B");

    // B holds the book, borrowed from A until the due date.
    ASSERT_TRUE(eventually([&] { return borrowedOn(b).size() == 1; }));
    const auto held = borrowedOn(b)[0];
    EXPECT_EQ(held["title"], "Dune");
    EXPECT_EQ(held["lender_peer_id"], aOnB);
    EXPECT_EQ(held["lender_display_name"], "Library A");
    EXPECT_EQ(held["borrow_due_date"], due);
    EXPECT_EQ(requestFor(b, "outgoing", "Dune")["status"], "accepted");

    // A takes the book back from its page: the return closes the peer loan.
    ASSERT_EQ(a.put(path("/api/peers/requests/", received["id"]), {{"status", "returned"}}).status,
              200);
    EXPECT_TRUE(loansOn(a, "active").empty());
    EXPECT_EQ(copiesOf(a, dune)[0]["status"], "available");
    EXPECT_TRUE(eventually([&] { return borrowedOn(b).empty(); }));
    EXPECT_EQ(requestFor(b, "outgoing", "Dune")["status"], "returned");
}

TEST_F(LendingBetweenLibraries, ALoanApprovedByItselfIsHandedBackByTheBorrower)
{
    const auto dune = addBookWithCopy(a, "Dune", "9780441013593");
    ASSERT_EQ(a.post("/api/books", {{"title", "Solaris"}, {"isbn", "9780156027601"}}).status, 201);
    // Without validation B is active on A as soon as it proved its key: nobody approves it.
    a.setModules({"network", "auto_approve_loans"});
    const auto aOnB = connectOverNetwork(b, a);
    EXPECT_EQ(peerNamed(a, "Library B").value("status", ""), "active");
    EXPECT_EQ(peerNamed(a, "Library B").value("connection_status", ""), "connected");

    // Accepted at once, for the default 21 days; the answer already carries the loan.
    const auto asked = ask(aOnB, "Dune", "9780441013593");
    ASSERT_EQ(asked.status, 200) << asked.body.dump();
    EXPECT_EQ(asked.body["status"], "accepted");
    ASSERT_EQ(borrowedOn(b).size(), 1u);
    EXPECT_EQ(borrowedOn(b)[0]["borrow_due_date"], dayFromToday(21));
    EXPECT_EQ(copiesOf(a, dune)[0]["status"], "loaned");
    // Without an available copy the request waits for A's user.
    ASSERT_EQ(ask(aOnB, "Solaris", "9780156027601").body["status"], "pending");
    EXPECT_EQ(requestFor(a, "incoming", "Solaris")["status"], "pending");

    // B gives Dune back from its borrowed tab: A's loan closes and the copy is A's to lend again.
    const auto handedBack = b.post("/api/peers/return_book", {{"copy_id", borrowedOn(b)[0]["id"]}});
    ASSERT_EQ(handedBack.status, 200) << handedBack.body.dump();
    EXPECT_EQ(handedBack.body["notification_sent"], true);
    EXPECT_TRUE(borrowedOn(b).empty());
    EXPECT_TRUE(loansOn(a, "active").empty());
    EXPECT_EQ(copiesOf(a, dune)[0]["status"], "available");
    EXPECT_EQ(requestFor(a, "incoming", "Dune")["status"], "returned");
    EXPECT_EQ(requestFor(b, "outgoing", "Dune")["status"], "returned");
}

TEST_F(LendingBetweenLibraries, WithoutValidationOnlyALibraryThatProvesItsKeyIsTakenAtOnce)
{
    a.setModules({"network"});
    auto& c = add("Library C", {.address = "127.0.0.4"});
    // C offers B's key with its own address: it cannot answer the challenge for that key.
    Json offer{{"name", "Library B"}, {"url", c.url()}};
    for (const char* key : {"library_uuid", "ed25519_public_key", "x25519_public_key"})
        offer[key] = b.config()[key];
    httplib::Client listener(a.url());
    const auto answer = listener.Post("/api/peers/incoming", offer.dump(), "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(Json::parse(answer->body).value("status", ""), "pending");
    EXPECT_EQ(peerNamed(a, "Library B").value("connection_status", ""), "pending");

    // C's own request through A's relay mailbox carries C's signature: C is active at once.
    connectThroughRelay(c, a);
    EXPECT_TRUE(eventually(
        [&] { return peerNamed(a, "Library C").value("connection_status", "") == "connected"; }));
}

} // namespace
} // namespace vellumora::scenarios
