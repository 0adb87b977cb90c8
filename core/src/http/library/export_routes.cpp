// The whole catalogue as one document on the local API:
//   GET  /api/export        the catalogue document (transfer/catalogue_document.h)
//   POST /api/import        a catalogue document: replaces the catalogue, or changes nothing (400)
//   POST /api/import/append a catalogue document: its books and contacts are added beside this
//                           library's, each with a new id, all or none (400 and nothing changed)

#include "core/base/json_reply.h"
#include "core/core_context.h"
#include "core/http/request_body.h"
#include "core/http/route_table.h"
#include "core/transfer/catalogue_export.h"
#include "core/transfer/catalogue_import.h"

using namespace vellumora::core;
using Json = nlohmann::ordered_json;

namespace {

void exportCatalogue(const httplib::Request&, httplib::Response& response)
{
    http::answer(response, [&] {
        auto db = CoreContext::instance().database();
        response.status = 200;
        response.set_content(transfer::CatalogueExport::write(*db), "application/json");
    });
}

void importCatalogue(const httplib::Request& request, httplib::Response& response)
{
    http::answer(response, [&] {
        auto db = CoreContext::instance().database();
        std::map<std::string, std::int64_t> counts;
        try {
            counts = transfer::CatalogueImport::replace(*db, request.body);
        } catch (const transfer::ImportRejected& e) {
            throw http::HttpFailure::badRequest(e.what());
        }
        http::replyJson(response, 200, transfer::CatalogueImport::replacedBody(counts));
    });
}

// The copy of another installation's library: its books and contacts, not its loans or shelves'
// rows, which refer to rows of its own.
void appendCatalogue(const httplib::Request& request, httplib::Response& response)
{
    http::answer(response, [&] {
        auto db = CoreContext::instance().database();
        std::map<std::string, std::int64_t> counts;
        try {
            counts = transfer::CatalogueImport::append(*db, request.body, {"books", "contacts"});
        } catch (const transfer::ImportRejected& e) {
            throw http::HttpFailure::badRequest(e.what());
        }
        http::replyJson(
            response, 200,
            Json{{"success", true}, {"books", counts["books"]}, {"contacts", counts["contacts"]}});
    });
}

} // namespace

VL_HTTP_ROUTES(export)
{
    routes.get("/api/export", exportCatalogue);
    routes.post("/api/import", importCatalogue);
    routes.post("/api/import/append", appendCatalogue);
}
