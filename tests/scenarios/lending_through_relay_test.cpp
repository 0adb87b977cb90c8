// A is behind a router: no library reaches it directly, only its relay mailbox on the hub. B
// connects, browses and borrows from it all the same, and the loan closes on both sides.

#include "support/library_network.h"

namespace vellumora::scenarios {
namespace {

class LendingThroughRelay : public Scenario
{
protected:
    Installation& a = add("Library A", {.address = std::nullopt});
    Installation& b = add("Library B", {.address = "127.0.0.3"});

    Reply askRelay(std::int64_t peerId, const std::string& type, const Json& extra = {}) const
    {
        Json body{{"peer_id", peerId}, {"request_type", type}};
        for (const auto& [key, value] : extra.items())
            body[key] = value;
        return b.post("/api/peers/relay/library_request", body);
    }
};

TEST_F(LendingThroughRelay, ABookIsBorrowedReturnedAndHandedBackThroughTheMailboxes)
{
    const auto dune = addBookWithCopy(a, "Dune", "9780441013593");
    const auto solaris = addBookWithCopy(a, "Solaris", "9780156027601");
    a.setModules({"network", "allow_library_caching"});

    const auto aOnB = connectThroughRelay(b, a);
    ASSERT_TRUE(eventually([&] {
        return peerNamed(a, "Library B").value("status", "") == "active";
    })) << "B's signed request makes it active on A";

    // B's library screen of A reads the manifest and a page through the relay.
    const auto manifest = askRelay(aOnB, "manifest");
    ASSERT_EQ(manifest.status, 200) << manifest.body.dump();
    EXPECT_EQ(manifest.body["total_books"], 2);
    const auto page = askRelay(aOnB, "page", {{"cursor", 0}, {"limit", 50}});
    ASSERT_EQ(page.status, 200) << page.body.dump();
    EXPECT_EQ(page.body["books"].size(), 2u);

    // The request goes into A's mailbox; A's user accepts; the answer comes back the same way.
    const auto asked =
        b.post("/api/peers/request",
               {{"peer_id", aOnB}, {"book_isbn", "9780441013593"}, {"book_title", "Dune"}});
    ASSERT_EQ(asked.status, 200) << asked.body.dump();
    EXPECT_EQ(asked.body["status"], "pending");
    ASSERT_TRUE(eventually([&] { return !requestFor(a, "incoming", "Dune").is_null(); }));
    const auto received = requestFor(a, "incoming", "Dune");
    ASSERT_EQ(a.put("/api/peers/requests/" + std::to_string(received["id"].get<int>()),
                    {{"status", "accepted"}})
                  .status,
              200);
    EXPECT_EQ(copiesOf(a, dune)[0]["status"], "loaned");
    ASSERT_TRUE(eventually([&] { return borrowedOn(b).size() == 1; }));
    EXPECT_EQ(borrowedOn(b)[0]["lender_peer_id"], aOnB);
    EXPECT_FALSE(borrowedOn(b)[0]["borrow_due_date"].is_null());

    // A takes Dune back; B's copy goes.
    ASSERT_EQ(a.put("/api/peers/requests/" + std::to_string(received["id"].get<int>()),
                    {{"status", "returned"}})
                  .status,
              200);
    EXPECT_EQ(copiesOf(a, dune)[0]["status"], "available");
    EXPECT_TRUE(eventually([&] { return borrowedOn(b).empty(); }));

    // With approval by itself, Solaris is lent at once; B hands it back through A's mailbox.
    a.setModules({"network", "allow_library_caching", "auto_approve_loans"});
    ASSERT_EQ(b.post("/api/peers/request",
                     {{"peer_id", aOnB}, {"book_isbn", "9780156027601"}, {"book_title", "Solaris"}})
                  .status,
              200);
    ASSERT_TRUE(eventually([&] { return borrowedOn(b).size() == 1; }));
    EXPECT_EQ(copiesOf(a, solaris)[0]["status"], "loaned");
    const auto handedBack = b.post("/api/peers/return_book", {{"copy_id", borrowedOn(b)[0]["id"]}});
    ASSERT_EQ(handedBack.status, 200) << handedBack.body.dump();
    EXPECT_TRUE(borrowedOn(b).empty());
    EXPECT_TRUE(eventually([&] { return loansOn(a, "active").empty(); }));
    EXPECT_EQ(copiesOf(a, solaris)[0]["status"], "available");
    EXPECT_EQ(requestFor(a, "incoming", "Solaris")["status"], "returned");
}

} // namespace
} // namespace vellumora::scenarios
