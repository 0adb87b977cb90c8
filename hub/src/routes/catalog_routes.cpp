#include "hub/routes/catalog_routes.h"

#include "hub/directory/catalog_json.h"
#include "hub/http/http_error.h"
#include "hub/http/http_support.h"
#include "hub/hub_context.h"
#include "hub/routes/route_paths.h"
#include "hub/social/follow_store.h"

#include <SQLiteCpp/Transaction.h>

namespace vellumora::hub {

namespace {

constexpr int kStatsDays = 30;

void publishCatalog(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    const auto ref = context.authorise(req, req.matches[1]);
    if (req.body.size() > kCatalogBodyLimit)
        throw HttpError(413, "body_too_large", "request body too large");
    const auto entries = readCatalogPublication(req.body);
    SQLite::Transaction transaction(context.database.db());
    context.catalogs.replace(ref, entries);
    transaction.commit();
    sendJson(res, 200, Json{{"count", entries.size()}});
}

// Anyone may read a published catalogue. A registered library that names itself as the viewer
// (and proves it with its write token) is counted in the owner's view statistics.
void readCatalog(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    const auto target = context.requireNode(req.matches[1]);
    if (const auto viewer = queryText(req, "viewer")) {
        const auto viewerRef = context.authorise(req, *viewer);
        if (viewerRef != target.ref) {
            const auto follow = context.follows.between(viewerRef, target.ref);
            const bool byFollower = follow && follow->status == kFollowActive;
            context.views.record(target.ref, *viewer, byFollower, utcDayText(context.clock()));
        }
    }
    res.status = 200;
    res.set_content(catalogDocument(target.fields.nodeId, context.catalogs.entries(target.ref)),
                    "application/json");
}

void viewStats(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    const auto ref = context.authorise(req, req.matches[1]);
    const auto since = utcDayText(context.clock() - std::chrono::hours(24 * (kStatsDays - 1)));
    const auto stats = context.views.stats(ref, since);
    Json daily = Json::array();
    for (const auto& day : stats.daily) {
        daily.push_back(Json{{"date", day.day},
                             {"peer", day.peer},
                             {"follower", day.follower},
                             {"total", day.peer + day.follower}});
    }
    Json json;
    json["total_peer"] = stats.totalPeer;
    json["total_follower"] = stats.totalFollower;
    json["total"] = stats.totalPeer + stats.totalFollower;
    json["daily"] = std::move(daily);
    sendJson(res, 200, json);
}

} // namespace

void installCatalogRoutes(httplib::Server& server, HubContext& context)
{
    server.Put(kNodePath + "/catalog",
               guardedRoute(context, [&context](const auto& req, auto& res) {
                   publishCatalog(context, req, res);
               }));
    server.Get(kNodePath + "/catalog",
               guardedRoute(context, [&context](const auto& req, auto& res) {
                   readCatalog(context, req, res);
               }));
    server.Get(kNodePath + "/stats", guardedRoute(context, [&context](const auto& req, auto& res) {
                   viewStats(context, req, res);
               }));
}

} // namespace vellumora::hub
