#include "routes/catalog_routes.h"

#include "http/field_reader.h"
#include "http/http_error.h"
#include "http/http_support.h"
#include "hub_context.h"
#include "routes/route_paths.h"
#include "social/follow_store.h"

#include <SQLiteCpp/Transaction.h>

namespace vellumora::hub {

namespace {

constexpr std::size_t kMaxCatalogEntries = 200'000;
constexpr int kStatsDays = 30;

std::vector<CatalogEntry> readEntries(const Json& body)
{
    const auto it = body.find("entries");
    if (it == body.end() || !it->is_array())
        throw HttpError::badRequest("field 'entries' must be an array", "invalid_field");
    if (it->size() > kMaxCatalogEntries)
        throw HttpError::badRequest("a catalogue holds at most " +
                                        std::to_string(kMaxCatalogEntries) + " entries",
                                    "invalid_field");
    std::vector<CatalogEntry> entries;
    entries.reserve(it->size());
    for (std::size_t i = 0; i < it->size(); ++i) {
        const auto& item = (*it)[i];
        const std::string prefix = "entries[" + std::to_string(i) + "].";
        if (!item.is_object())
            throw HttpError::badRequest("field '" + prefix.substr(0, prefix.size() - 1) +
                                            "' must be an object",
                                        "invalid_field");
        const FieldReader reader(item, prefix);
        CatalogEntry entry;
        entry.isbn = reader.requiredText("isbn", 64, /*allowEmpty=*/true);
        entry.title = reader.optionalText("title", 1000).value_or(std::string());
        entry.author = reader.optionalText("author", 1000);
        entry.coverUrl = reader.optionalText("cover_url", 2000);
        entry.addedAt = reader.optionalText("added_at", 64);
        entries.push_back(std::move(entry));
    }
    return entries;
}

Json entryJson(const CatalogEntry& entry)
{
    Json json;
    json["isbn"] = entry.isbn;
    json["title"] = entry.title;
    json["author"] = entry.author ? Json(*entry.author) : Json(nullptr);
    json["cover_url"] = entry.coverUrl ? Json(*entry.coverUrl) : Json(nullptr);
    json["added_at"] = entry.addedAt ? Json(*entry.addedAt) : Json(nullptr);
    return json;
}

void publishCatalog(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    const auto ref = context.authorise(req, req.matches[1]);
    const auto entries = readEntries(parseJsonObjectBody(req, kCatalogBodyLimit));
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
    Json entries = Json::array();
    for (const auto& entry : context.catalogs.entries(target.ref))
        entries.push_back(entryJson(entry));
    Json json;
    json["node_id"] = target.fields.nodeId;
    json["entries"] = std::move(entries);
    sendJson(res, 200, json);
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
    server.Put(kNodePath + "/catalog", guardedRoute(context, [&context](const auto& req, auto& res) {
                   publishCatalog(context, req, res);
               }));
    server.Get(kNodePath + "/catalog", guardedRoute(context, [&context](const auto& req, auto& res) {
                   readCatalog(context, req, res);
               }));
    server.Get(kNodePath + "/stats", guardedRoute(context, [&context](const auto& req, auto& res) {
                   viewStats(context, req, res);
               }));
}

} // namespace vellumora::hub
