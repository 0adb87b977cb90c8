// The loan's ends as the users press them: A takes the book back from the book's page on A, and
// B gives a borrowed book back from the book's page on B; each page runs on its own library's
// data layer, and the other library follows.

#include "screens/book_page.h"
#include "support/library_network.h"

namespace vellumora::scenarios {
namespace {

class LendingFromTheBookPage : public Scenario
{
protected:
    Installation& a = add("Library A", {.address = "127.0.0.2"});
    Installation& b = add("Library B", {.address = "127.0.0.3"});

    // B borrows `title` from A, which lends by itself; answers B's borrowed copy.
    Json borrow(std::int64_t aOnB, const std::string& title, const std::string& isbn)
    {
        const auto asked = b.post("/api/peers/request",
                                  {{"peer_id", aOnB}, {"book_isbn", isbn}, {"book_title", title}});
        EXPECT_EQ(asked.body.value("status", ""), "accepted") << asked.body.dump();
        for (const auto& copy : borrowedOn(b))
            if (copy.value("title", "") == title)
                return copy;
        ADD_FAILURE() << "B holds no copy of " << title;
        return Json::object();
    }
};

TEST_F(LendingFromTheBookPage, ReturnOnTheLendersPageAndGiveBackOnTheBorrowersCloseTheLoan)
{
    const auto dune = addBookWithCopy(a, "Dune", "9780441013593");
    const auto emma = addBookWithCopy(a, "Emma", "9780141439587");
    const auto classics = a.post("/api/collections", {{"name", "Classics"}});
    ASSERT_EQ(classics.status, 201) << classics.body.dump();
    const auto classicsId = classics.body["id"].get<std::string>();
    ASSERT_EQ(a.post("/api/collections/" + classicsId + "/books/" + std::to_string(dune)).status,
              200);
    a.setModules({"network", "auto_approve_loans"});
    const auto aOnB = connectOverNetwork(b, a);

    // A's user opens Dune and presses "return".
    borrow(aOnB, "Dune", "9780441013593");
    BookPage duneOnA(a, dune);
    // The page reads the book's collections from A's local API, as everything else.
    EXPECT_EQ(duneOnA.controller().collectionList(),
              QVariantList({QVariantMap{{"id", QString::fromStdString(classicsId)},
                                        {"name", QStringLiteral("Classics")}}}));
    testing::awaitTask(duneOnA.controller().returnLentBook());
    EXPECT_EQ(duneOnA.messages.value(duneOnA.messages.size() - 1), "success: book_returned");
    EXPECT_TRUE(loansOn(a, "active").empty());
    EXPECT_EQ(copiesOf(a, dune)[0]["status"], "available");
    EXPECT_TRUE(eventually([&] { return borrowedOn(b).empty(); })) << "B no longer holds it";

    // B's user opens the borrowed Emma and gives it back.
    const auto held = borrow(aOnB, "Emma", "9780141439587");
    BookPage emmaOnB(b, held["book_id"].get<std::int64_t>());
    testing::awaitTask(emmaOnB.controller().giveBackBorrowed());
    EXPECT_EQ(emmaOnB.messages.value(emmaOnB.messages.size() - 1),
              "success: book_returned_success");
    EXPECT_TRUE(borrowedOn(b).empty());
    EXPECT_TRUE(loansOn(a, "active").empty()) << "A's loan closed when B gave it back";
    EXPECT_EQ(copiesOf(a, emma)[0]["status"], "available");
}

} // namespace
} // namespace vellumora::scenarios
