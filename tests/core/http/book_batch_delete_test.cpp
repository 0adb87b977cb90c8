// POST /api/books/delete-in-order and the reset of the whole catalogue.

#include "http/local_api_fixture.h"

#include "protocol/calls/system_calls.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>

using namespace vellumora;
using Json = nlohmann::ordered_json;

namespace {

// Deletes books through the batch route and empties the catalogue through the reset, then checks
// the outcome from two sides. The remaining titles are asked of the local API, while log entries
// and row counts are read from the database file over a separate read-only connection.
class BookBatchDelete : public vellumora::testing::LocalApiFixture
{
protected:
    // Sorted, so the tests depend on which books remain and not on list order. The status check is
    // an EXPECT because ASSERT cannot be used in a function that returns a value.
    std::vector<std::string> titles()
    {
        std::vector<std::string> out;
        const auto reply = get("/api/books");
        EXPECT_EQ(reply.status, 200) << reply.raw;
        for (const auto& book : reply.body["books"])
            out.push_back(book["title"]);
        std::sort(out.begin(), out.end());
        return out;
    }
    std::int64_t logEntries(const std::string& operation)
    {
        std::int64_t n = 0;
        exec("SELECT 1"); // the core's writes are committed before the count below
        SQLite::Database db(dbPath().string(), SQLite::OPEN_READONLY);
        SQLite::Statement q(db, "SELECT COUNT(*) FROM operation_log WHERE entity_type = 'book' "
                                "AND operation = ?");
        // Bound parameters count from 1, result columns from 0.
        q.bind(1, operation);
        if (q.executeStep())
            n = q.getColumn(0).getInt64();
        return n;
    }
};

} // namespace

// Of A, B, 999999 and D, the first two go and the run stops at the unknown id, so D stays although
// it exists. The answer is still 200, with the count and the error side by side.
TEST_F(BookBatchDelete, StopsAtTheFirstMissingBookKeepingTheOnesBefore)
{
    std::vector<std::int32_t> ids;
    for (const char* title : {"A", "B", "C", "D", "E"})
        ids.push_back(*createBook(title).id);
    // Counted before the request so that only the difference, 2, is checked.
    const auto before = logEntries("DELETE");
    const auto reply =
        post("/api/books/delete-in-order", Json{{"book_ids", {ids[0], ids[1], 999999, ids[3]}}});
    ASSERT_EQ(reply.status, 200) << reply.raw;
    EXPECT_EQ(reply.body["deleted"], 2);
    EXPECT_EQ(reply.body["error"], "Book 999999 not found");
    EXPECT_EQ(titles(), (std::vector<std::string>{"C", "D", "E"}));
    EXPECT_EQ(logEntries("DELETE") - before, 2);

    const auto rest =
        post("/api/books/delete-in-order", Json{{"book_ids", {ids[2], ids[3], ids[4]}}});
    EXPECT_EQ(rest.body["deleted"], 3);
    EXPECT_TRUE(rest.body["error"].is_null());
    EXPECT_TRUE(titles().empty());

    EXPECT_EQ(post("/api/books/delete-in-order", Json{{"book_ids", "all"}}).status, 400);
    EXPECT_EQ(post("/api/books/delete-in-order", Json{{"book_ids", {-1}}}).status, 400);
}

TEST_F(BookBatchDelete, ResetWipesTheWholeCatalogueInBothPaths)
{
    // Each pass fills the catalogue again, because the pass before has emptied it.
    for (const bool bridge : {false, true}) {
        const auto book = createBook("Dune");
        exec("INSERT INTO copies (book_id, library_id, status, created_at, updated_at) VALUES (" +
             std::to_string(*book.id) + ", 1, 'available', 't', 't')");
        if (hasTable("contacts"))
            exec("INSERT INTO contacts (name, created_at, updated_at) VALUES ('Ada', 't', 't')");
        if (bridge)
            core.call<protocol::ResetApp>();
        else
            ASSERT_EQ(post("/api/reset", Json::object()).status, 200);
        // Opened after the reset and closed at the end of the pass, so this connection is not held
        // during the next reset.
        SQLite::Database db(dbPath().string(), SQLite::OPEN_READONLY);
        for (const char* table : {"books", "copies", "contacts", "loans", "collections", "sales"}) {
            // Tables the schema does not have are skipped, as a count on them would throw.
            if (hasTable(table)) {
                EXPECT_EQ(db.execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt64(), 0)
                    << table << (bridge ? " (bridge)" : " (local API)");
            }
        }
    }
}
