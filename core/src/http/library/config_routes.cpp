// The library's configuration on the local API:
//   GET  /api/config                      the configuration (library_config_json.h)
//   POST /api/library/config              changes the name, description, profile type and
//                                         location; what the body leaves null stays as it is
//   GET  /api/integrations/mcp-config     {"config_json": text} for an MCP client; 403 while the
//                                         application's module list has "mcp" off
//
// POST /api/library/config does not take "tags", "share_location" and "show_borrowed_books": the
// application sends them as [], false and false with every rename, as placeholders, so applying
// them would hide the borrowed books whenever the library is renamed. Set-up takes
// "share_location".

#include "core/account/profile_settings.h"
#include "core/base/json_reply.h"
#include "core/core_context.h"
#include "core/http/library/library_change_body.h"
#include "core/http/library/library_config_json.h"
#include "core/http/request_body.h"
#include "core/http/route_table.h"
#include "core/store/library/library_repository.h"
#include "core/store/library/settings_repository.h"

#include <algorithm>

using namespace vellumora::core;
using Json = nlohmann::ordered_json;

namespace {

void getConfig(const httplib::Request&, httplib::Response& response)
{
    http::answer(response, [&] {
        auto db = CoreContext::instance().database();
        http::replyJson(response, 200, http::libraryConfigJson(*db));
    });
}

void updateConfig(const httplib::Request& request, httplib::Response& response)
{
    http::answer(response, [&] {
        const auto body = http::RequestBody::parse(request);
        const auto change = http::libraryChange(body, "name", "description");
        auto db = CoreContext::instance().database();
        store::LibraryRepository(*db).apply(change);
        auto config = http::libraryConfigJson(*db);
        config["message"] = "Configuration saved";
        http::replyJson(response, 200, config);
    });
}

// Whether the module list the application sent has the MCP integration on. A core that was never
// sent one (run on its own) serves it, as it did before the switch reached the core.
bool mcpSwitchedOn(store::Database& db)
{
    if (!store::SettingsRepository(db).get("enabled_modules"))
        return true;
    const auto modules = account::ProfileSettings(db).enabledModules();
    return std::find(modules.begin(), modules.end(), "mcp") != modules.end();
}

// The MCP client configuration names this server's own address.
void mcpConfig(const httplib::Request& request, httplib::Response& response)
{
    http::answer(response, [&] {
        if (!mcpSwitchedOn(*CoreContext::instance().database()))
            throw http::HttpFailure(403, "The MCP integration is switched off in the modules");
        const auto port = request.local_port > 0 ? request.local_port : 8000;
        const Json config = {
            {"mcpServers",
             {{"vellumora", {{"url", "http://127.0.0.1:" + std::to_string(port) + "/api"}}}}}};
        http::replyJson(response, 200, Json{{"config_json", config.dump(2)}});
    });
}

} // namespace

VL_HTTP_ROUTES(config)
{
    routes.get("/api/config", getConfig);
    routes.post("/api/library/config", updateConfig);
    routes.get("/api/integrations/mcp-config", mcpConfig);
}
