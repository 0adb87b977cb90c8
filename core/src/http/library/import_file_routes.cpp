// POST /api/import/file: a book list file (CSV, text or xlsx) uploaded as the multipart field
// "file"; its books join the catalogue (transfer/book_list_import.h).

#include "core/base/json_reply.h"
#include "core/http/record_request.h"
#include "core/http/route_table.h"
#include "core/transfer/book_list_import.h"

using namespace vellumora::core;

namespace {

void importFile(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        if (!request.has_file("file"))
            throw http::BadRequest("A book list file is required in the form field \"file\"");
        const auto file = request.get_file_value("file");
        const auto reply = transfer::BookListImport::run(db, file.filename, file.content);
        http::replyJson(response, reply.status, reply.body);
    });
}

} // namespace

VL_HTTP_ROUTES(import_file)
{
    routes.post("/api/import/file", importFile);
}
