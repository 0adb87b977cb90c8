// Library A lends and offers books to library B, writes an archive of its own, goes on lending
// and offering, and is then restored from that older archive. What A keeps of its relation with
// B is not rewound: what B sent since (a request, a book handed back) is neither lost nor taken
// twice, A's catalogue holds what B was told, and A's next messages reach B under numbers B has
// not seen before. The archive and the restore are made in A's application (the bridge).

#include "support/device_app.h"
#include "support/library_network.h"

#include <gmock/gmock.h>

namespace vellumora::scenarios {
namespace {

class RestoringALendingLibrary : public Scenario
{
protected:
    // B asks A for a book (the borrow button of A's library on B): A accepts it by itself.
    void borrow(const std::string& title, const std::string& isbn)
    {
        const auto asked = b.post(
            "/api/peers/request",
            {{"peer_id", peerIdOf(b, "Library A")}, {"book_isbn", isbn}, {"book_title", title}});
        ASSERT_EQ(asked.status, 200) << asked.body.dump();
        EXPECT_EQ(asked.body["status"], "accepted") << title;
    }
    // A offers the book to B from its book page; answers whether B took the offer.
    bool offer(std::int64_t book)
    {
        const auto offered =
            a.post("/api/peers/" + std::to_string(peerIdOf(a, "Library B")) + "/offer-loan",
                   {{"book_id", book}});
        EXPECT_EQ(offered.status, 200) << offered.body.dump();
        return offered.body.value("notification_sent", false);
    }
    // How A holds B's request for the book; "none" without one.
    std::string statusOnA(const std::string& title)
    {
        const auto request = requestFor(a, "incoming", title);
        return request.is_object() ? request.value("status", "") : "none";
    }
    std::vector<std::string> borrowedTitles()
    {
        std::vector<std::string> titles;
        for (const auto& copy : borrowedOn(b))
            titles.push_back(copy.value("title", ""));
        std::sort(titles.begin(), titles.end());
        return titles;
    }
    std::string offersShownOnB()
    {
        return queryRows(b, "SELECT group_concat(title, ', ') FROM (SELECT title FROM "
                            "notifications WHERE event_type = 'loan_offer' ORDER BY id)")[0][0]
            .value_or("");
    }

    Installation& a = add("Library A", {.address = "127.0.0.2", .relay = false});
    Installation& b = add("Library B", {.address = "127.0.0.3", .relay = false});
};

TEST_F(RestoringALendingLibrary, TheRestoredLenderLosesNothingOfWhatTheBorrowerSentOrKnows)
{
    const auto dune = addBookWithCopy(a, "Dune", "9780441013593");
    const auto emma = addBookWithCopy(a, "Emma", "9780141439587");
    const auto solaris = addBookWithCopy(a, "Solaris", "9780156027601");
    const auto ubik = addBookWithCopy(a, "Ubik", "9780547572291");
    const auto kindred = addBookWithCopy(a, "Kindred", "9780807083697");
    a.setModules({"network", "auto_approve_loans"});
    connectOverNetwork(b, a);

    borrow("Dune", "9780441013593");
    ASSERT_TRUE(offer(solaris));
    const auto archive = a.folder() / "library-a.vlbackup";
    writeOwnArchive(a, archive);

    // Since the archive: B borrows Emma and hands Dune back, A offers Ubik.
    borrow("Emma", "9780141439587");
    const auto duneOnB =
        borrowedOn(b)[0]["title"] == "Dune" ? borrowedOn(b)[0]["id"] : borrowedOn(b)[1]["id"];
    const auto handedBack = b.post("/api/peers/return_book", {{"copy_id", duneOnB}});
    ASSERT_EQ(handedBack.body.value("notification_sent", false), true) << handedBack.body.dump();
    ASSERT_TRUE(offer(ubik));

    restoreOwnArchive(a, archive, "replace");

    // What B sent since is all there, once: Emma lent to it, Dune back on A's shelf.
    EXPECT_EQ(statusOnA("Emma"), "accepted");
    EXPECT_EQ(statusOnA("Dune"), "returned");
    const auto lent = loansOn(a, "active");
    ASSERT_EQ(lent.size(), 1u) << lent.dump();
    EXPECT_EQ(lent[0]["contact_name"], "Library B");
    EXPECT_EQ(copiesOf(a, emma)[0]["status"], "loaned");
    EXPECT_EQ(copiesOf(a, dune)[0]["status"], "available");

    // A's next offer reaches B as a new one (B shows each offer once, by its number), and B's
    // next request is answered as a request of its own.
    ASSERT_TRUE(offer(kindred));
    EXPECT_EQ(offersShownOnB(), "Solaris, Ubik, Kindred");
    borrow("Ubik", "9780547572291");
    EXPECT_EQ(borrowedTitles(), (std::vector<std::string>{"Emma", "Ubik"}));
    EXPECT_EQ(queryRows(a, "SELECT count(*) FROM peer_borrow_requests")[0][0], "3");
}

} // namespace
} // namespace vellumora::scenarios
