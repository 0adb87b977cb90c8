// The code another installation types to copy this library (local API, loopback only):
//   POST /api/auth/pairing/code  {"uuid", "secret", "ip"} → {"code", "expires_at"}
// The code is checked on the device listener (POST /api/auth/pairing/verify), which answers the
// UUID and a one-time export token. The "secret" sent here is not used: it has always been the
// library UUID, which discovery and invites make public; the core makes its own secret per code
// (devices/clone_codes.h).

#include "core/base/json_reply.h"
#include "core/devices/clone_codes.h"
#include "core/devices/sync_signature.h"
#include "core/http/request_body.h"
#include "core/http/route_table.h"

using Json = nlohmann::ordered_json;

namespace {

void issueCloneCode(const httplib::Request& request, httplib::Response& response)
{
    using namespace vellumora::core;
    http::answer(response, [&] {
        const auto body = http::RequestBody::parse(request);
        const auto uuid = body.requiredText("uuid");
        if (uuid.find_first_not_of(" \t\r\n") == std::string::npos)
            throw http::HttpFailure::badRequest("\"uuid\" must not be empty");
        const auto now = devices::SyncSignature::unixNow();
        const auto code = devices::CloneCodes::instance().issue(uuid, now);
        http::replyJson(
            response, 200,
            Json{{"code", code}, {"expires_at", now + devices::CloneCodes::kLifetimeSeconds}});
    });
}

} // namespace

VL_HTTP_ROUTES(clone)
{
    routes.post("/api/auth/pairing/code", issueCloneCode);
}
