// The aggregate reads of the statistics on the local API:
//   POST /api/statistics/shelf-ratings       {"names": [text]}: {"shelves": [{"name",
//                                            "rated_count", "rating_sum"}]}, one per given name
//   GET  /api/statistics/collection-members  {"collections": [{"collection_id", "book_ids"}]}
// The shelf texts travel in the body: a library's shelf names may be longer than an address may.

#include "core/base/json_reply.h"
#include "core/core_context.h"
#include "core/http/request_body.h"
#include "core/http/route_table.h"
#include "core/store/statistics/statistics_queries.h"

using namespace vellumora::core;
using Json = nlohmann::ordered_json;
using http::HttpFailure;

namespace {

void shelfRatings(const httplib::Request& request, httplib::Response& response)
{
    http::answer(response, [&] {
        const auto body = http::RequestBody::parse(request);
        const Json* names = body.array("names");
        if (!names)
            throw HttpFailure::badRequest("\"names\" is required");
        std::vector<std::string> shelfNames;
        for (const auto& name : *names) {
            if (!name.is_string())
                throw HttpFailure::badRequest("\"names\" must hold texts");
            shelfNames.push_back(name.get<std::string>());
        }
        auto db = CoreContext::instance().database();
        Json shelves = Json::array();
        for (const auto& sum : store::StatisticsQueries(*db).shelfRatingSums(shelfNames))
            shelves.push_back(Json{{"name", sum.name},
                                   {"rated_count", sum.ratedCount},
                                   {"rating_sum", sum.ratingSum}});
        http::replyJson(response, 200, Json{{"shelves", std::move(shelves)}});
    });
}

void collectionMembers(const httplib::Request&, httplib::Response& response)
{
    http::answer(response, [&] {
        auto db = CoreContext::instance().database();
        Json collections = Json::array();
        for (const auto& entry : store::StatisticsQueries(*db).collectionMemberIds())
            collections.push_back(
                Json{{"collection_id", entry.collectionId}, {"book_ids", entry.bookIds}});
        http::replyJson(response, 200, Json{{"collections", std::move(collections)}});
    });
}

} // namespace

VL_HTTP_ROUTES(statistics)
{
    routes.post("/api/statistics/shelf-ratings", shelfRatings);
    routes.get("/api/statistics/collection-members", collectionMembers);
}
