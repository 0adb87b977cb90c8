#include "hub/routes/catalog_routes.h"

#include "base/http_front/guarded_server.h"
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
// Catalogue entries read at once for a part of the answer.
constexpr std::int64_t kEntriesPerRead = 512;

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
    // Written a part at a time as the reader takes it (a catalogue may be tens of megabytes), all
    // of one publication: one published meanwhile cuts the answer.
    res.status = 200;
    http_front::GuardedServer::streamAnswer(
        res, "application/json",
        [&context, ref = target.ref, publication = context.catalogs.publication(target.ref),
         head = catalogDocumentHead(target.fields.nodeId), from = std::int64_t{0},
         first = true](std::string& piece) mutable {
            if (first)
                piece = head;
            const auto lock = context.database.lock();
            if (context.catalogs.publication(ref) != publication)
                throw std::runtime_error("the catalogue was published again while it was read");
            while (piece.size() < http_front::GuardedServer::kAnswerPiece) {
                const auto entries = context.catalogs.entries(ref, from, kEntriesPerRead);
                for (const auto& entry : entries)
                    appendCatalogEntry(piece, entry, std::exchange(first, false));
                from += static_cast<std::int64_t>(entries.size());
                if (entries.size() < static_cast<std::size_t>(kEntriesPerRead)) {
                    piece += kCatalogDocumentTail;
                    return false;
                }
            }
            return true;
        });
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
