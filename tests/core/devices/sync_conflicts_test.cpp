// Two linked libraries that changed the same rows before a sync: the review shows both sides in
// words, the user's choice wins on both, and a delete of a row changed or lent on the other side
// is held rather than lost. Each side is a library file of its own; what one queues for the other
// is handed over as a sync hands it.

#include "devices/received_operations.h"

#include "core/devices/sync/sync_queue.h"
#include "core/devices/sync/sync_review.h"
#include "support/core_fixture.h"

#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;
using core::devices::SyncQueue;
using core::devices::SyncReview;
using Json = nlohmann::json;

namespace {

struct Side
{
    explicit Side(const std::filesystem::path& file) : db(core::store::Database::open(file)) {}

    void exec(const std::string& sql)
    {
        db->write([&](SQLite::Database& c) { c.exec(sql); });
    }
    std::string query(const std::string& sql)
    {
        return db->read([&](SQLite::Database& c) {
            SQLite::Statement stmt(c, sql);
            std::string rows;
            while (stmt.executeStep())
                rows += (rows.empty() ? "" : ";") + stmt.getColumn(0).getString();
            return rows;
        });
    }
    std::vector<Json> reviews()
    {
        std::vector<Json> list;
        for (const auto& op : SyncQueue(*db).pendingReview())
            list.push_back(Json::parse(op.review));
        return list;
    }
    std::vector<std::int32_t> pendingIds()
    {
        std::vector<std::int32_t> ids;
        for (const auto& op : SyncQueue(*db).pendingReview())
            ids.push_back(op.id);
        return ids;
    }

    std::shared_ptr<core::store::Database> db;
    std::int32_t other = 0; // the other side's device id here
};

class SyncConflicts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        office.other = linkedDevice(*office.db, "Laptop", 1);
        laptop.other = linkedDevice(*laptop.db, "Office", 2);
    }

    // What `from` queued for `to` arrives there, as one sync brings it.
    static void deliver(Side& from, Side& to)
    {
        SyncQueue outbox(*from.db);
        const auto operations = outbox.outgoing(from.other, 10'000);
        SyncQueue(*to.db).receive(to.other, operations);
        if (!operations.empty())
            outbox.dropDelivered(from.other, operations.back().id);
    }
    void syncBothWays()
    {
        deliver(office, laptop);
        deliver(laptop, office);
    }
    // A book made on the office and taken by the laptop.
    void sharedBook(const std::string& title, const std::string& author = "Frank Herbert")
    {
        office.exec("INSERT INTO books (title, author, shelf_position, created_at, updated_at) "
                    "VALUES ('" +
                    title + "', '" + author + "', 1, 'c', 'u')");
        deliver(office, laptop);
        ASSERT_EQ(SyncReview(*laptop.db).approveAll(), 1u);
    }

    TempDir dir;
    Side office{dir.path() / "office.db"};
    Side laptop{dir.path() / "laptop.db"};
};

} // namespace

TEST_F(SyncConflicts, BothEditedTheSameTitleTheReviewShowsBothAndTheChoiceWinsOnBoth)
{
    for (const bool approve : {true, false}) {
        SCOPED_TRACE(approve ? "the laptop takes the office's title" : "the laptop keeps its own");
        office.exec("DELETE FROM books");
        deliver(office, laptop);
        SyncReview(*laptop.db).approveAll();
        sharedBook("Dune");
        office.exec("UPDATE books SET title = 'Dune (office)'");
        laptop.exec("UPDATE books SET title = 'Dune (laptop)'");
        syncBothWays();

        for (auto* side : {&office, &laptop}) {
            const auto reviews = side->reviews();
            ASSERT_EQ(reviews.size(), 1u);
            const bool onLaptop = side == &laptop;
            EXPECT_EQ(reviews[0]["state"], "conflict");
            EXPECT_EQ(reviews[0]["reason"]["code"], "conflict");
            EXPECT_EQ(reviews[0]["local"]["title"], onLaptop ? "Dune (laptop)" : "Dune (office)");
            EXPECT_EQ(reviews[0]["local"]["author"], "Frank Herbert");
            ASSERT_EQ(reviews[0]["changes"].size(), 1u) << reviews[0].dump();
            EXPECT_EQ(reviews[0]["changes"][0],
                      Json({{"field", "title"},
                            {"here", onLaptop ? "Dune (laptop)" : "Dune (office)"},
                            {"incoming", onLaptop ? "Dune (office)" : "Dune (laptop)"},
                            {"base", "Dune"}}));
            // Approve-all leaves a conflict to a decision of its own.
            EXPECT_EQ(SyncReview(*side->db).approveAll(), 0u);
        }

        if (approve)
            EXPECT_EQ(SyncReview(*laptop.db).approve(laptop.pendingIds()), 1u);
        else
            EXPECT_EQ(SyncReview(*laptop.db).reject(laptop.pendingIds()), 1u);
        const std::string chosen = approve ? "Dune (office)" : "Dune (laptop)";
        EXPECT_EQ(laptop.query("SELECT title FROM books"), chosen);
        // The decision travels back and settles the office's own question the same way.
        syncBothWays();
        EXPECT_EQ(office.query("SELECT title FROM books"), chosen);
        EXPECT_TRUE(office.reviews().empty());
        EXPECT_TRUE(laptop.reviews().empty());
        syncBothWays();
        EXPECT_EQ(laptop.query("SELECT title FROM books"), chosen);
        EXPECT_TRUE(office.reviews().empty() && laptop.reviews().empty());
    }
}

TEST_F(SyncConflicts, ADeleteOfARowChangedOnTheOtherSideIsHeldNotLost)
{
    sharedBook("Dune");
    office.exec("UPDATE books SET title = 'Dune Messiah'");
    laptop.exec("DELETE FROM books");
    syncBothWays();

    // The office is asked about the laptop's delete, named by the book as the office has it and
    // as the laptop had it.
    const auto deletion = office.reviews();
    ASSERT_EQ(deletion.size(), 1u);
    EXPECT_EQ(deletion[0]["state"], "conflict");
    EXPECT_EQ(deletion[0]["reason"]["code"], "changed_here");
    EXPECT_EQ(deletion[0]["local"]["display"], "\"Dune Messiah\" by Frank Herbert");
    EXPECT_EQ(deletion[0]["incoming"]["title"], "Dune");
    // The laptop, which no longer has the book, is asked about the office's edit.
    const auto edit = laptop.reviews();
    ASSERT_EQ(edit.size(), 1u);
    EXPECT_EQ(edit[0]["state"], "conflict");
    EXPECT_EQ(edit[0]["reason"]["code"], "deleted_here");
    EXPECT_EQ(edit[0]["incoming"]["title"], "Dune Messiah");

    EXPECT_EQ(SyncReview(*office.db).approveAll(), 0u);
    EXPECT_EQ(office.query("SELECT title FROM books"), "Dune Messiah");
    // Keeping it here brings it back on the laptop, as the office has it.
    EXPECT_EQ(SyncReview(*office.db).reject(office.pendingIds()), 1u);
    syncBothWays();
    EXPECT_EQ(laptop.query("SELECT title FROM books"), "Dune Messiah");
    EXPECT_EQ(laptop.query("SELECT uid FROM books"), office.query("SELECT uid FROM books"));
    EXPECT_TRUE(laptop.reviews().empty());
}

TEST_F(SyncConflicts, DeletingABookWhoseCopyIsLentOnTheOtherSideKeepsTheLoan)
{
    sharedBook("Dune");
    // The laptop lends its copy of the shared book to its own contact; the office gets both.
    laptop.exec("INSERT INTO contacts (contact_type, name, is_active, created_at, updated_at) "
                "VALUES ('borrower', 'Alice', 1, 'k', 'k');"
                "INSERT INTO copies (book_id, library_id, status, created_at, updated_at) "
                "SELECT id, 1, 'loaned', 'c', 'c' FROM books;"
                "INSERT INTO loans (copy_id, contact_id, loan_date, due_date, created_at, "
                "updated_at) SELECT c.id, k.id, 'd', 'e', 'l', 'l' FROM copies c, contacts k");
    deliver(laptop, office);
    EXPECT_EQ(SyncReview(*office.db).approveAll(), 3u);

    // The office deletes the book, and its copy and loan with it.
    office.exec("DELETE FROM books");
    deliver(office, laptop);
    const auto reviews = laptop.reviews();
    ASSERT_FALSE(reviews.empty());
    const auto book = std::find_if(reviews.begin(), reviews.end(), [](const Json& r) {
        return r["incoming"]["entity_type"] == "book";
    });
    ASSERT_NE(book, reviews.end());
    EXPECT_EQ((*book)["local"]["title"], "Dune");
    EXPECT_EQ((*book)["goes_with"], Json({{"copy", 1}, {"loan", 1}}));
    for (const auto& review : reviews)
        EXPECT_NE(review["state"], "ready") << review.dump();
    EXPECT_EQ(SyncReview(*laptop.db).approveAll(), 0u);
    EXPECT_EQ(laptop.query("SELECT count(*) FROM loans l JOIN copies c ON c.id = l.copy_id"), "1");
    EXPECT_EQ(laptop.pendingIds().size(), reviews.size()) << "and every question stays";
}
