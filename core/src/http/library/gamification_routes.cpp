// GET /api/user/status, GET /api/gamification/leaderboard and
// POST /api/gamification/refresh-leaderboard: the gamification status and the leaderboard of
// connected libraries in their JSON forms. While the network leaderboard is switched off, both
// leaderboard routes answer 403 {"error": "gamification is disabled"}. The status's "config" also
// carries the profile the search screen reads: "enabled_modules", "fallback_preferences" and
// which "api_keys" are stored (true), never a key itself.

#include "core/account/profile_settings.h"
#include "core/base/core_error.h"
#include "core/base/json_reply.h"
#include "core/core_context.h"
#include "core/devices/local_installation.h"
#include "core/gamification/gamification_json.h"
#include "core/gamification/gamification_service.h"
#include "core/http/failure_reply.h"
#include "core/http/route_table.h"

using namespace vellumora::core;
using gamification::GamificationService;

namespace {

// Runs `answer` on the library's gamification and replies its JSON with 200: 503 before the core
// has its database, 403 while switched off, 400 for any other refusal of the core.
template <class F> void reply(httplib::Response& response, F&& answer)
{
    const auto db = http::databaseOrReply503(response);
    if (!db)
        return;
    try {
        GamificationService service(*db);
        http::replyJson(response, 200, answer(service, *db));
    } catch (const CoreError& e) {
        const bool disabled = std::string(e.what()) == GamificationService::kDisabled;
        http::replyError(response, disabled ? 403 : 400, e.what());
    }
}

std::string selfName()
{
    const std::string name = CoreContext::instance().libraryName().value_or("");
    return name.empty() ? GamificationService::kDefaultLibraryName : name;
}

} // namespace

VL_HTTP_ROUTES(gamification)
{
    routes.get("/api/user/status", [](const httplib::Request&, httplib::Response& response) {
        reply(response, [](GamificationService& g, store::Database& db) {
            auto status = gamification::statusJson(g.status());
            status["config"].update(account::ProfileSettings(db).statusConfig());
            return status;
        });
    });
    routes.get("/api/gamification/leaderboard",
               [](const httplib::Request&, httplib::Response& response) {
                   reply(response, [](GamificationService& g, store::Database&) {
                       return gamification::leaderboardJson(g.leaderboard(selfName()));
                   });
               });
    routes.post("/api/gamification/refresh-leaderboard", [](const httplib::Request&,
                                                            httplib::Response& response) {
        reply(response, [](GamificationService& g, store::Database&) {
            const auto installation = devices::LocalInstallation::current();
            g.refreshLeaderboards(false, installation.keys ? &*installation.keys : nullptr);
            return gamification::leaderboardJson(g.leaderboard(selfName()));
        });
    });
}
