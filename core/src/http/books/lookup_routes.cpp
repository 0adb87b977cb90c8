// GET /api/lookup/<isbn>: a book's metadata by ISBN from the outside catalogues switched on, in
// the form the application's add-by-ISBN flow reads.

#include "core/base/json_reply.h"
#include "core/catalogues/book_catalogues.h"
#include "core/catalogues/catalogue_json.h"
#include "core/http/route_table.h"

#include <charconv>

using namespace vellumora::core;
using nlohmann::ordered_json;

namespace {

void lookupIsbn(const httplib::Request& request, httplib::Response& response)
{
    const std::string isbn = catalogues::cleanIsbn(request.matches[1].str());
    if (isbn.size() != 10 && isbn.size() != 13)
        return http::replyError(response, 400, "Not an ISBN: " + request.matches[1].str());
    const std::string lang =
        request.has_param("lang") ? request.get_param_value("lang") : std::string("en");

    const auto found = catalogues::BookCatalogues().lookupMetadata(isbn, lang);
    if (!found)
        return http::replyError(response, 404, "No book found for ISBN " + isbn);

    const auto orNull = [](const std::optional<std::string>& v) {
        return v ? ordered_json(*v) : ordered_json(nullptr);
    };
    // The year as a number when it is one, else as the catalogue wrote it.
    ordered_json year = orNull(found->publicationYear);
    if (found->publicationYear) {
        int value = 0;
        const auto& text = *found->publicationYear;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc() && end == text.data() + text.size())
            year = value;
    }
    // The catalogues join several authors in one text; the application joins the list again.
    ordered_json authors = ordered_json::array();
    if (found->author)
        authors.push_back(*found->author);
    http::replyJson(response, 200,
                    {{"isbn", isbn},
                     {"title", orNull(found->title)},
                     {"authors", std::move(authors)},
                     {"publisher", orNull(found->publisher)},
                     {"publication_year", std::move(year)},
                     {"cover_url", orNull(found->coverUrl)},
                     {"summary", orNull(found->summary)},
                     {"page_count",
                      found->pageCount ? ordered_json(*found->pageCount) : ordered_json(nullptr)}});
}

} // namespace

VL_HTTP_ROUTES(lookup)
{
    routes.get(R"(/api/lookup/([^/]+))", lookupIsbn);
}
