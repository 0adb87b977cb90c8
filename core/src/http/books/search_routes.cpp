// GET /api/integrations/search_unified: the online search of the outside catalogues.

#include "core/base/json_reply.h"
#include "core/catalogues/catalogue_search.h"
#include "core/http/route_table.h"

using namespace vellumora::core;

namespace {

std::string param(const httplib::Request& request, const char* key)
{
    return request.has_param(key) ? request.get_param_value(key) : std::string();
}

// "lang": reading languages joined by ","; blanks and empty entries are dropped.
std::vector<std::string> languages(const std::string& joined)
{
    std::vector<std::string> codes;
    std::size_t start = 0;
    while (start <= joined.size()) {
        auto end = joined.find(',', start);
        if (end == std::string::npos)
            end = joined.size();
        auto code = joined.substr(start, end - start);
        code.erase(0, code.find_first_not_of(' '));
        code.erase(code.find_last_not_of(' ') + 1);
        if (!code.empty())
            codes.push_back(code);
        start = end + 1;
    }
    return codes;
}

void searchUnified(const httplib::Request& request, httplib::Response& response)
{
    catalogues::SearchTerms terms{param(request, "q"), param(request, "title"),
                                  param(request, "author"), param(request, "subject"),
                                  languages(param(request, "lang"))};
    if (terms.query.empty() && terms.title.empty() && terms.author.empty() && terms.subject.empty())
        return http::replyError(response, 400, "Give q, title, author or subject to search for");
    std::optional<std::string> source;
    if (const auto name = param(request, "source"); !name.empty())
        source = name;
    const bool autocomplete = param(request, "autocomplete") == "true";
    http::replyJson(response, 200,
                    catalogues::CatalogueSearch().search(terms, source, autocomplete));
}

} // namespace

VL_HTTP_ROUTES(search)
{
    routes.get("/api/integrations/search_unified", searchUnified);
}
