// B opens A's invite, connects, browses A's catalogue and borrows a book A lends.

#include "support/library_network.h"

namespace vellumora::scenarios {
namespace {

class LendingBetweenLibraries : public Scenario
{
protected:
    Installation& a = add("Library A", {.address = "127.0.0.2"});
    Installation& b = add("Library B", {.address = "127.0.0.3"});
};

TEST_F(LendingBetweenLibraries, ABookLentOnRequestIsAcceptedByHand)
{
    const auto dune = addBookWithCopy(a, "Dune", "9780441013593");
    a.setModules({"network", "connection_validation"});

    const auto aOnB = connectOverNetwork(b, a);
    ASSERT_NE(aOnB, 0);
    // With validation on, A waits for its user to accept B.
    EXPECT_EQ(peerNamed(a, "Library B").value("connection_status", ""), "pending");
    approveConnection(a, "Library B");
    EXPECT_EQ(peerNamed(a, "Library B").value("status", ""), "active");

    const auto browsed = b.post("/api/peers/proxy_search", {{"peer_url", a.url()}, {"query", ""}});
    ASSERT_EQ(browsed.status, 200) << browsed.body.dump();
    ASSERT_EQ(browsed.body["books"].size(), 1u);
    EXPECT_EQ(browsed.body["books"][0]["title"], "Dune");

    const auto asked =
        b.post("/api/peers/request",
               {{"peer_id", aOnB}, {"book_isbn", "9780441013593"}, {"book_title", "Dune"}});
    ASSERT_EQ(asked.status, 200) << asked.body.dump();
    const auto received = requestFor(a, "incoming", "Dune");
    ASSERT_FALSE(received.is_null());
    EXPECT_EQ(received["status"], "pending");

    const auto accepted = a.put("/api/peers/requests/" + std::to_string(received["id"].get<int>()),
                                {{"status", "accepted"}});
    ASSERT_EQ(accepted.status, 200) << accepted.body.dump();
    EXPECT_EQ(copiesOf(a, dune)[0]["status"], "loaned");
    ASSERT_EQ(loansOn(a, "active").size(), 1u);

    ASSERT_EQ(b.post("/api/peers/requests/outgoing/sync").status, 200);
    EXPECT_EQ(requestFor(b, "outgoing", "Dune")["status"], "accepted");
}

} // namespace
} // namespace vellumora::scenarios
