// The installation's profile on the local API:
//   PUT /api/profile       any of "enabled_modules" (list of texts), "avatar_config" (object),
//                          "api_keys" (object of text or null: merged, null or "" removes a key),
//                          "fallback_preferences" (object of booleans: the search-source switches)
//   PUT /api/user/config   {"reading_goal_yearly": books per year}, the goal gamification reads
// Both store every part of the body in one transaction, or nothing.

#include "core/account/profile_settings.h"
#include "core/base/json_reply.h"
#include "core/core_context.h"
#include "core/gamification/gamification_settings.h"
#include "core/http/request_body.h"
#include "core/http/route_table.h"

using namespace vellumora::core;
using Json = nlohmann::ordered_json;
using http::HttpFailure;

namespace {

// The largest goal accepted, itself included. It has to fit in 32 bits, because updateUserConfig
// narrows the goal to std::int32_t.
constexpr int kLargestReadingGoal = 100000;

// Reads and checks the whole body before anything is stored. The first wrong value throws, so
// updateProfile never applies a half-read change.
account::ProfileChange profileChange(const http::RequestBody& body)
{
    account::ProfileChange change;
    if (const auto* modules = body.array("enabled_modules")) {
        // Set before the loop so that an empty list still counts as a change: [] switches to a
        // list with no modules, while a body without the key leaves the field unset.
        change.enabledModules.emplace();
        for (const auto& module : *modules) {
            if (!module.is_string())
                throw HttpFailure::badRequest("\"enabled_modules\" must be a list of texts");
            change.enabledModules->push_back(module.get<std::string>());
        }
    }
    if (const auto* avatar = body.object("avatar_config"))
        change.avatarConfig = *avatar;
    if (const auto* keys = body.object("api_keys")) {
        for (const auto& [source, key] : keys->items()) {
            if (!key.is_null() && !key.is_string())
                throw HttpFailure::badRequest("\"api_keys\" values must be texts or null");
            // A null becomes an entry without a value, which differs from having no entry: {"a":
            // null, "b": "k"} gives an entry to remove for "a" and a text for "b", and a source
            // the body does not name is not in the map. An empty text is passed on as it is.
            change.apiKeys[source] =
                key.is_string() ? std::optional(key.get<std::string>()) : std::nullopt;
        }
    }
    if (const auto* sources = body.object("fallback_preferences")) {
        for (const auto& [source, on] : sources->items()) {
            if (!on.is_boolean())
                throw HttpFailure::badRequest(
                    "\"fallback_preferences\" values must be true or false");
            change.searchSources[source] = on.get<bool>();
        }
    }
    // This asks whether a key is there, not whether its value holds anything: {"api_keys": {}}
    // passes with nothing to merge, while a body with only unknown keys is refused instead of
    // being answered as a success.
    if (!body.has("enabled_modules") && !body.has("avatar_config") && !body.has("api_keys") &&
        !body.has("fallback_preferences"))
        throw HttpFailure::badRequest(
            "The body changes nothing: send \"enabled_modules\", "
            "\"avatar_config\", \"api_keys\" or \"fallback_preferences\"");
    return change;
}

void updateProfile(const httplib::Request& request, httplib::Response& response)
{
    http::answer(response, [&] {
        // The change is complete before the database is fetched, so a refused body never touches
        // the store.
        const auto change = profileChange(http::RequestBody::parse(request));
        auto db = CoreContext::instance().database();
        account::ProfileSettings(*db).apply(change);
        http::replyJson(response, 200, Json{{"success", true}, {"message", "Profile updated"}});
    });
}

void updateUserConfig(const httplib::Request& request, httplib::Response& response)
{
    http::answer(response, [&] {
        const auto body = http::RequestBody::parse(request);
        const auto goal = body.integer("reading_goal_yearly");
        if (!goal)
            throw HttpFailure::badRequest("\"reading_goal_yearly\" is required");
        // 0 and 100000 pass, -1 and 100001 do not. The check must stay ahead of the cast below,
        // which could turn a number too large for 32 bits into a different goal.
        if (*goal < 0 || *goal > kLargestReadingGoal)
            throw HttpFailure::badRequest("\"reading_goal_yearly\" must lie between 0 and " +
                                          std::to_string(kLargestReadingGoal));
        auto db = CoreContext::instance().database();
        db->write([&](SQLite::Database& connection) {
            gamification::settings::setReadingGoal(connection, static_cast<std::int32_t>(*goal));
        });
        // The reply repeats the goal from the body; it is not read back from the store.
        http::replyJson(
            response, 200,
            Json{{"message", "Config updated successfully"}, {"reading_goal_yearly", *goal}});
    });
}

} // namespace

VL_HTTP_ROUTES(profile)
{
    routes.put("/api/profile", updateProfile);
    routes.put("/api/user/config", updateUserConfig);
}
