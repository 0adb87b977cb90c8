// The library identity this installation holds now, on the local API:
//   GET /api/library/identity → {"library_uuid": text or null}
//
// The application asks after a step that may have changed it without its answer arriving (a copy
// of another library taken while the request timed out), so that its credential store keeps the
// identity the core speaks with. It answers once a write under way has ended: a copy that is
// still going in answers with the library it brings.

#include "core/base/json_reply.h"
#include "core/core_context.h"
#include "core/http/library/library_config_json.h"
#include "core/http/route_table.h"

using namespace vellumora::core;
using Json = nlohmann::ordered_json;

namespace {

void heldLibraryIdentity(const httplib::Request&, httplib::Response& response)
{
    http::answer(response, [&] {
        auto db = CoreContext::instance().database();
        // Waits for the writer: a copy holds it until the copy and its identity are in.
        db->write([](SQLite::Database&) {});
        const auto identity = http::libraryIdentity(*db);
        http::replyJson(response, 200,
                        Json{{"library_uuid", identity ? Json(identity->libraryUuid) : Json()}});
    });
}

} // namespace

VL_HTTP_ROUTES(library_identity)
{
    routes.get("/api/library/identity", heldLibraryIdentity);
}
