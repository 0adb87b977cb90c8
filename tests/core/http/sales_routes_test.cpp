// Recording sales and the sales statistics on the local API.

#include "http/local_api_fixture.h"

#include "core/core_context.h"
#include "core/store/statistics/calendar_day.h"

#include <SQLiteCpp/Statement.h>

using namespace vellumora;
using namespace vellumora::core;
using vellumora::testing::ApiReply;
using Json = nlohmann::ordered_json;

namespace {

class SalesRoutes : public vellumora::testing::LocalApiFixture
{
protected:
    // A copy of a new book with `status`; answers its id.
    std::int64_t copyWithStatus(const std::string& status)
    {
        const auto book = createBook("Le Rouge et le Noir");
        return core::CoreContext::instance().database()->write([&](SQLite::Database& db) {
            SQLite::Statement insert(db, "INSERT INTO copies (book_id, library_id, status, "
                                         "created_at, updated_at) VALUES (?, 1, ?, 't', 't')");
            insert.bind(1, *book.id);
            insert.bind(2, status);
            insert.exec();
            return db.getLastInsertRowid();
        });
    }
    std::string statusOf(std::int64_t copyId)
    {
        return core::CoreContext::instance().database()->read([&](SQLite::Database& db) {
            SQLite::Statement q(db, "SELECT status FROM copies WHERE id = ?");
            q.bind(1, copyId);
            q.executeStep();
            return q.getColumn(0).getString();
        });
    }
    ApiReply sell(std::int64_t copyId, const Json& price, const Json& contact = nullptr)
    {
        return post("/api/sales", Json{{"copy_id", copyId},
                                       {"sale_price", price},
                                       {"contact_id", contact},
                                       {"notes", nullptr}});
    }
};

} // namespace

TEST_F(SalesRoutes, SalesMarkTheCopySoldAndAddUpInTheStatistics)
{
    auto stats = get("/api/statistics/sales");
    ASSERT_EQ(stats.status, 200);
    EXPECT_EQ(stats.body,
              Json({{"sales_count", 0}, {"total_revenue", 0.0}, {"average_price", 0.0}}));

    const auto first = copyWithStatus("available");
    const auto second = copyWithStatus("damaged");
    auto sold = sell(first, 12.5);
    ASSERT_EQ(sold.status, 201) << sold.raw;
    EXPECT_EQ(sold.body["sale"]["copy_id"], first);
    EXPECT_EQ(statusOf(first), "sold");
    sold =
        post("/api/sales", Json{{"copy_id", second}, {"sale_price", 3}, {"notes", "Coin abîmé"}});
    ASSERT_EQ(sold.status, 201) << sold.raw;
    EXPECT_EQ(sold.body["sale"]["notes"], "Coin abîmé");

    stats = get("/api/statistics/sales");
    EXPECT_EQ(stats.body["sales_count"], 2);
    EXPECT_DOUBLE_EQ(stats.body["total_revenue"].get<double>(), 15.5);
    EXPECT_DOUBLE_EQ(stats.body["average_price"].get<double>(), 7.75);
}

TEST_F(SalesRoutes, CopiesThatAreNotTheLibrarysToSellAreRefused)
{
    const auto sold = copyWithStatus("available");
    ASSERT_EQ(sell(sold, 10).status, 201);
    struct Case
    {
        std::int64_t copy;
        Json contact;
        int status;
    };
    for (const auto& c : {Case{sold, nullptr, 409}, Case{copyWithStatus("borrowed"), nullptr, 409},
                          Case{copyWithStatus("loaned"), nullptr, 409}, Case{9999, nullptr, 404},
                          Case{copyWithStatus("available"), 777, 404}}) {
        const auto before = snapshot();
        const auto reply = sell(c.copy, 5, c.contact);
        EXPECT_EQ(reply.status, c.status) << reply.raw;
        EXPECT_TRUE(reply.body["error"].is_string());
        EXPECT_EQ(snapshot(), before) << "copy " << c.copy;
    }
    EXPECT_EQ(get("/api/statistics/sales").body["sales_count"], 1);
}

TEST_F(SalesRoutes, ASaleDateDatesTheSaleAndIsCheckedBeforeAnythingIsWritten)
{
    const auto dated = copyWithStatus("available");
    auto reply = post("/api/sales",
                      Json{{"copy_id", dated}, {"sale_price", 8}, {"sale_date", "2024-03-05"}});
    ASSERT_EQ(reply.status, 201) << reply.raw;
    EXPECT_EQ(reply.body["sale"]["sold_at"].get<std::string>().substr(0, 10), "2024-03-05");

    // Today, or no date, is the current time.
    const std::string today = store::localToday();
    const auto ofToday = copyWithStatus("available");
    reply = post("/api/sales", Json{{"copy_id", ofToday}, {"sale_price", 8}, {"sale_date", today}});
    ASSERT_EQ(reply.status, 201) << reply.raw;
    EXPECT_NE(reply.body["sale"]["sold_at"].get<std::string>().find('T'), std::string::npos);
    EXPECT_NE(reply.body["sale"]["sold_at"].get<std::string>().substr(11), "12:00:00.000Z");

    const auto unsold = copyWithStatus("available");
    for (const Json& day : {Json("2009-12-31"), Json("2999-01-01"), Json("2024-02-30"),
                            Json("5 March 2024"), Json(20240305)}) {
        const auto before = snapshot();
        reply =
            post("/api/sales", Json{{"copy_id", unsold}, {"sale_price", 8}, {"sale_date", day}});
        EXPECT_EQ(reply.status, 400) << day.dump();
        EXPECT_EQ(snapshot(), before) << day.dump();
    }
    EXPECT_EQ(statusOf(unsold), "available");
}
