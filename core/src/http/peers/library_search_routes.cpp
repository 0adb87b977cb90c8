// "Find a library" on the local API:
//
//   GET /api/peers/search?q=<text>   {"data": [result]} (peers::LibrarySearch): the saved peers
//                                    and the hub directory's libraries whose name holds the text;
//                                    when the hub could not be asked, the saved peers that match
//                                    and "hub_error" saying why

#include "core/base/json_reply.h"
#include "core/http/record_request.h"
#include "core/http/route_table.h"
#include "core/hub/hub_session.h"
#include "core/peers/library_search.h"

using namespace vellumora::core;
using Json = nlohmann::ordered_json;

namespace {

void searchLibraries(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const std::string text = request.get_param_value("q");
        if (text.empty())
            throw http::BadRequest("\"q\" must name what to look for");
        const peers::LibrarySearch search(db);
        auto session = hub::HubSession::open();
        Json body;
        try {
            body["data"] = search.search(text, session.hasHub() ? &session : nullptr);
        } catch (const std::exception& e) {
            // The hub is out of reach or refused: what this library knows is still an answer.
            body["data"] = search.search(text, nullptr);
            body["hub_error"] = e.what();
        }
        http::replyJson(response, 200, body);
    });
}

} // namespace

VL_HTTP_ROUTES(library_search)
{
    routes.get("/api/peers/search", searchLibraries);
}
