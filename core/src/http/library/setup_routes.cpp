// First-run set-up and reset of the library on the local API:
//   POST /api/setup   creates (or updates) the library row; answers the owner's and the library's
//                     ids
//   POST /api/reset   deletes the whole catalogue and the local account (with its two-factor
//                     authentication); other settings, the identity and the library row stay

#include "core/account/full_reset.h"
#include "core/account/local_account.h"
#include "core/base/json_reply.h"
#include "core/core_context.h"
#include "core/http/library/library_change_body.h"
#include "core/http/request_body.h"
#include "core/http/route_table.h"
#include "core/store/library/library_repository.h"

using namespace vellumora::core;
using Json = nlohmann::ordered_json;

namespace {

void setup(const httplib::Request& request, httplib::Response& response)
{
    http::answer(response, [&] {
        const auto body = http::RequestBody::parse(request);
        store::LibraryChange change =
            http::libraryChange(body, "library_name", "library_description");
        if (!change.name)
            throw http::HttpFailure::badRequest("\"library_name\" is required");
        change.theme = body.text("theme");
        change.shareLocation = body.flag("share_location");
        auto db = CoreContext::instance().database();
        const auto row = store::LibraryRepository(*db).apply(change);
        http::replyJson(response, 200,
                        Json{{"success", true},
                             {"user_id", account::kOwnerUserId},
                             {"library_id", row.id},
                             {"library_name", row.name}});
    });
}

void reset(const httplib::Request&, httplib::Response& response)
{
    http::answer(response, [&] {
        const std::string message = account::fullReset(*CoreContext::instance().database());
        http::replyJson(response, 200, Json{{"success", true}, {"message", message}});
    });
}

} // namespace

VL_HTTP_ROUTES(setup)
{
    routes.post("/api/setup", setup);
    routes.post("/api/reset", reset);
}
