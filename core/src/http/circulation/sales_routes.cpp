// Sales on the local API:
//   POST /api/sales              {"copy_id", "sale_price", "contact_id", "notes", "sale_date"}:
//                                records the sale and marks the copy sold; "sale_date" (optional,
//                                "YYYY-MM-DD" from 2010-01-01 to today) dates it; 201 {"sale":
//                                sale}
//   GET  /api/statistics/sales   {"sales_count", "total_revenue", "average_price"}

#include "core/base/json_or_null.h"
#include "core/base/json_reply.h"
#include "core/core_context.h"
#include "core/http/request_body.h"
#include "core/http/route_table.h"
#include "core/store/circulation/sales_repository.h"
#include "core/store/statistics/calendar_day.h"

#include <cmath>

using namespace vellumora::core;
using Json = nlohmann::ordered_json;
using http::HttpFailure;

namespace {

using vellumora::core::http::orNull;

// The first day a sale may be dated on.
constexpr const char* kFirstSaleDay = "2010-01-01";

// The fields passed through orNull may be absent and are then written as null, so the object has
// the same keys for each sale.
Json saleJson(const store::SaleRecord& sale)
{
    return Json{{"id", sale.id},
                {"copy_id", orNull(sale.copyId)},
                {"book_id", orNull(sale.bookId)},
                {"contact_id", orNull(sale.contactId)},
                {"sale_price", sale.salePrice},
                {"notes", orNull(sale.notes)},
                {"sold_at", sale.soldAt}};
}

// Checks every field before it opens the database, so a request with bad input is refused without
// touching the store. Refusals leave the lambda as HttpFailure exceptions.
void recordSale(const httplib::Request& request, httplib::Response& response)
{
    http::answer(response, [&] {
        const auto body = http::RequestBody::parse(request);
        const auto copyId = body.integer("copy_id");
        if (!copyId)
            throw HttpFailure::badRequest("\"copy_id\" is required");
        const auto price = body.number("sale_price");
        // Tests whether a price was given, not its value: 0 is a valid price and passes.
        if (!price)
            throw HttpFailure::badRequest("\"sale_price\" is required");
        // The isfinite test is needed beside the comparison, because NaN < 0 is false and positive
        // infinity is not below 0 either.
        if (!std::isfinite(*price) || *price < 0)
            throw HttpFailure::badRequest("\"sale_price\" must be a price of 0 or more");
        const auto contactId = body.integer("contact_id");
        auto notes = body.text("notes");
        auto saleDay = body.text("sale_date");
        // The days are compared as text, which follows the calendar only for the fixed-width
        // YYYY-MM-DD form, so isCalendarDay has to come first. "2009-12-31" sorts below the first
        // day and is refused; today itself passes because the comparison is strict. An absent date
        // skips all three tests.
        if (saleDay && (!store::isCalendarDay(*saleDay) || *saleDay < kFirstSaleDay ||
                        *saleDay > store::localToday()))
            throw HttpFailure::badRequest("\"sale_date\" must be a day from " +
                                          std::string(kFirstSaleDay) +
                                          " to today, written YYYY-MM-DD");

        // The shared pointer is held in a local so that the database outlives the repository built
        // on it.
        auto db = CoreContext::instance().database();
        try {
            const auto sale = store::SalesRepository(*db).record(
                *copyId, *price, contactId, std::move(notes), std::move(saleDay));
            http::replyJson(response, 201,
                            Json{{"sale", saleJson(sale)}, {"message", "Sale recorded"}});
        } catch (const store::SaleRefused& e) {
            // Only SaleRefused is translated: its `missing` flag chooses 404 over 409. Any other
            // exception passes on to http::answer unchanged.
            throw HttpFailure(e.missing ? 404 : 409, e.what());
        }
    });
}

void statistics(const httplib::Request&, httplib::Response& response)
{
    http::answer(response, [&] {
        auto db = CoreContext::instance().database();
        // The count, total and average come from one call and are passed on as they are; nothing
        // is computed here.
        const auto stats = store::SalesRepository(*db).statistics();
        http::replyJson(response, 200,
                        Json{{"sales_count", stats.salesCount},
                             {"total_revenue", stats.totalRevenue},
                             {"average_price", stats.averagePrice}});
    });
}

} // namespace

VL_HTTP_ROUTES(sales)
{
    routes.post("/api/sales", recordSale);
    routes.get("/api/statistics/sales", statistics);
}
