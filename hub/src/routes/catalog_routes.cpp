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

// A published catalogue is public, unless its library approves its followers: then only the
// library itself and the followers it approved may read it, naming themselves as the viewer and
// proving it with their write token; anyone else gets the locked answer. A registered library
// that reads another's catalogue is counted in the owner's view statistics.
void readCatalog(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    const auto target = context.requireNode(req.matches[1]);
    bool allowed = !target.fields.requiresApproval;
    std::optional<std::int64_t> viewerRef;
    bool byFollower = false;
    const auto viewer = queryText(req, "viewer");
    if (viewer) {
        viewerRef = context.authorise(req, *viewer);
        if (*viewerRef == target.ref) {
            allowed = true;
        } else {
            const auto follow = context.follows.between(*viewerRef, target.ref);
            byFollower = follow && follow->status == kFollowActive;
            allowed = allowed || byFollower;
        }
    }
    if (!allowed)
        throw HttpError::forbidden("catalog_locked",
                                   "this library shows its catalogue to its approved followers");
    if (viewerRef && *viewerRef != target.ref)
        context.views.record(target.ref, *viewer, byFollower, utcDayText(context.clock()));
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
