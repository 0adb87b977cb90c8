// A's user offers a book to another library from the book's page. The offer waits in A's loan
// outbox while that library is away and reaches it once it is back, the copy held for it
// meanwhile; a library reached only through its relay mailbox gets it there; a library that
// refuses it is named with its reason. The page says when a waiting offer was delivered.

#include "screens/book_page.h"
#include "support/library_network.h"

#include <QCoreApplication>

namespace vellumora::scenarios {
namespace {

// The loan offers `on` was told of, by book title.
std::vector<std::string> offersOn(const Installation& on)
{
    std::vector<std::string> out;
    for (const auto& row : queryRows(on, "SELECT title FROM notifications WHERE event_type = "
                                         "'loan_offer' ORDER BY id"))
        out.push_back(row[0].value_or(""));
    return out;
}

// Turns the page's event loop until `condition` holds or `timeout` has passed.
bool whilePageShown(const std::function<bool()>& condition,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > timeout.count())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The status of the copy of `bookId` on `on` (its only one).
std::string copyStatusOf(const Installation& on, std::int64_t bookId)
{
    const auto copies = copiesOf(on, bookId);
    return copies.empty() ? "" : copies[0].value("status", "");
}

// The rows of the page's loan section that show a copy held for an offer.
int offeredRows(BookPage& page)
{
    int count = 0;
    for (const QVariant& row : page.controller().loanRows())
        count += row.toMap().value("title").toString() == "copy_offered_waiting";
    return count;
}

BookLendRecipient peerRecipient(std::int64_t peerId, const QString& name)
{
    BookLendRecipient recipient;
    recipient.peerId = peerId;
    recipient.peerName = name;
    return recipient;
}

// The page offers through its library's local server, wherever its API client points.
class OfferingFromTheBookPage : public Scenario
{
protected:
    void offerFromThePage(BookPage& page, const Installation& on, std::int64_t peerId)
    {
        const int before = ApiService::httpPort();
        ApiService::setHttpPort(on.localPort());
        testing::awaitTask(page.controller().lendTo(peerRecipient(peerId, "Library B")));
        restoreHttpPort_ = before;
    }
    void TearDown() override
    {
        if (restoreHttpPort_)
            ApiService::setHttpPort(*restoreHttpPort_);
        Scenario::TearDown();
    }

private:
    std::optional<int> restoreHttpPort_;
};

TEST_F(OfferingFromTheBookPage, AnOfferToALibraryThatIsAwayReachesItOnceItIsBack)
{
    Installation& a = add("Library A", {.address = "127.0.0.2"});
    // B has no relay mailbox: while it is away, nothing can take the offer for it.
    Installation& b = add("Library B", {.address = "127.0.0.3", .relay = false});
    const auto dune = addBookWithCopy(a, "Dune", "9780441013593");
    addBookWithCopy(a, "Emma", "9780141439587");
    a.setModules({"network"});
    const auto aOnB = connectOverNetwork(b, a);
    const auto bOnA = peerIdOf(a, "Library B");

    b.crash();
    BookPage duneOnA(a, dune);
    offerFromThePage(duneOnA, a, bOnA);
    ASSERT_FALSE(duneOnA.messages.isEmpty());
    EXPECT_EQ(duneOnA.messages.last(), "info: book_lent_to Library B (loan_notification_pending)");
    // The copy waits for B: it shows as offered and is lent to nobody else meanwhile.
    EXPECT_EQ(copyStatusOf(a, dune), "offered");
    EXPECT_TRUE(whilePageShown([&] { return offeredRows(duneOnA) == 1; }));
    offerFromThePage(duneOnA, a, bOnA);
    EXPECT_EQ(duneOnA.messages.last(), "info: no_available_copies");

    // B comes back and asks A for another book: A's waiting messages for B go with the answer.
    b.restart();
    ASSERT_EQ(b.post("/api/peers/request",
                     {{"peer_id", aOnB}, {"book_isbn", "9780141439587"}, {"book_title", "Emma"}})
                  .status,
              200);
    EXPECT_TRUE(whilePageShown([&] {
        return duneOnA.messages.last() == "success: loan_offer_delivered";
    })) << duneOnA.messages.join(" | ").toStdString();
    EXPECT_EQ(offersOn(b), std::vector<std::string>{"Dune"}) << "told once";
    EXPECT_EQ(copyStatusOf(a, dune), "available") << "B took the offer";
    EXPECT_TRUE(whilePageShown([&] { return offeredRows(duneOnA) == 0; }));
}

TEST_F(OfferingFromTheBookPage, AnOfferTheOtherLibraryRefusesIsShownRefusedWithItsReason)
{
    Installation& a = add("Library A", {.address = "127.0.0.2"});
    Installation& b = add("Library B", {.address = "127.0.0.3", .relay = false});
    const auto dune = addBookWithCopy(a, "Dune", "9780441013593");
    a.setModules({"network"});
    connectOverNetwork(b, a);
    const auto bOnA = peerIdOf(a, "Library B");
    // B removed A from its libraries: its listener answers A, signed, that it does not know it.
    ASSERT_EQ(b.del("/api/peers/" + std::to_string(peerIdOf(b, "Library A"))).status, 200);

    BookPage duneOnA(a, dune);
    offerFromThePage(duneOnA, a, bOnA);
    ASSERT_FALSE(duneOnA.messages.isEmpty());
    EXPECT_EQ(duneOnA.messages.last(), "error: loan_offer_refused");
    const auto offers = queryRows(a, "SELECT status, last_error FROM peer_loan_offers");
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0][0], "refused");
    EXPECT_EQ(offers[0][1], "This library is not an active peer");
    EXPECT_TRUE(queryRows(a, "SELECT id FROM peer_loan_outbox").empty()) << "not tried again";
    EXPECT_EQ(copyStatusOf(a, dune), "available");
    EXPECT_TRUE(offersOn(b).empty());
}

TEST_F(OfferingFromTheBookPage, AnOfferToALibraryBehindARouterGoesThroughItsMailbox)
{
    Installation& a = add("Library A", {.address = "127.0.0.2"});
    Installation& b = add("Library B", {.address = std::nullopt});
    const auto dune = addBookWithCopy(a, "Dune", "9780441013593");
    a.setModules({"network"});
    b.setModules({"network"});
    const auto bOnA = connectThroughRelay(a, b);
    ASSERT_TRUE(eventually([&] {
        b.post("/api/relay/poll_now");
        return peerNamed(b, "Library A").value("status", "") == "active";
    })) << "A's signed request makes it active on B";

    BookPage duneOnA(a, dune);
    offerFromThePage(duneOnA, a, bOnA);
    ASSERT_FALSE(duneOnA.messages.isEmpty());
    // The mailbox took it: nothing waits.
    EXPECT_EQ(duneOnA.messages.last(), "info: book_lent_to Library B");
    EXPECT_TRUE(eventually([&] {
        b.post("/api/relay/poll_now");
        return offersOn(b) == std::vector<std::string>{"Dune"};
    })) << b.log();
}

} // namespace
} // namespace vellumora::scenarios
