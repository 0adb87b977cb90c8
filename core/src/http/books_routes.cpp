// GET /api/books: the catalogue as the application's HTTP mode and its port probe read it.

#include "abi/core_error.h"
#include "core_context.h"
#include "http/book_json.h"
#include "http/json_reply.h"
#include "http/route_table.h"
#include "store/book_repository.h"

#include <charconv>

using namespace vellumora::core;

namespace {

// "limit": a whole number of books, 0 or more.
std::optional<std::int64_t> parseLimit(const std::string& text)
{
    std::int64_t value = -1;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

void listBooks(const httplib::Request& request, httplib::Response& response)
{
    store::BookQuery query;
    if (request.has_param("title"))
        query.title = request.get_param_value("title");
    if (request.has_param("tag"))
        query.tag = request.get_param_value("tag");
    if (request.has_param("limit")) {
        query.limit = parseLimit(request.get_param_value("limit"));
        if (!query.limit)
            return http::replyError(response, 400, "limit must be a whole number of 0 or more");
    }

    std::shared_ptr<store::Database> db;
    try {
        db = CoreContext::instance().database();
    } catch (const CoreError& e) {
        // Nothing to serve before the core has its database.
        return http::replyError(response, 503, e.what());
    }
    // Written book by book: a whole catalogue as one JSON tree would cost its size again.
    std::string body = R"({"books":[)";
    bool first = true;
    for (const auto& book : store::BookRepository(*db).list(query)) {
        if (!first)
            body.push_back(',');
        first = false;
        body += http::BookJson::fromCore(book).dump(-1, ' ', false,
                                                    nlohmann::json::error_handler_t::replace);
    }
    body += "]}";
    response.status = 200;
    response.set_content(std::move(body), "application/json");
}

} // namespace

VL_HTTP_ROUTES(books)
{
    routes.get("/api/books", listBooks);
}
