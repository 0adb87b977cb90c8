/*
 * Queries the volumes endpoint and maps its items to book metadata, cover candidates or search
 * hits. The ISBN look-up and both cover methods go through volumes, which hands back just the
 * "volumeInfo" part. search sends its own request, because it also needs each item's id and may
 * restrict the language. When no answer comes, or it holds no list of items, the result is empty
 * rather than an error.
 */
#include "core/catalogues/google_books_client.h"

#include "core/catalogues/catalogue_json.h"

namespace vellumora::core::catalogues {

namespace {

// Searches from the start after each removal, so a match formed by the joined ends goes too.
// `part` must not be empty, or the loop would never end.
void eraseAll(std::string& text, std::string_view part)
{
    for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part))
        text.erase(pos, part.size());
}

} // namespace

std::vector<nlohmann::json> GoogleBooksClient::volumes(const std::string& query,
                                                       int maxResults) const
{
    std::string target = "/books/v1/volumes?q=" + CatalogueHttp::encode(query) +
                         "&maxResults=" + std::to_string(maxResults) + "&printType=books";
    // Without a key the parameter is left out, not sent empty.
    if (!apiKey_.empty())
        target += "&key=" + CatalogueHttp::encode(apiKey_);

    std::vector<nlohmann::json> found;
    const auto answer = http_.getJson(http_.settings().googleBooksUrl, target);
    if (!answer)
        return found;
    const auto& items = CatalogueJson::child(*answer, "items"); // absent when nothing matched
    if (!items.is_array())
        return found;
    for (const auto& item : items) {
        const auto& info = CatalogueJson::child(item, "volumeInfo");
        // Copied, because `answer` ends with this function. Items without details are dropped
        // here, so callers get only objects with at least one field.
        if (info.is_object() && !info.empty())
            found.push_back(info);
    }
    return found;
}

// The largest image link, served over https and without the page-curl decoration.
std::optional<std::string> GoogleBooksClient::cover(const nlohmann::json& volumeInfo)
{
    const auto& links = CatalogueJson::child(volumeInfo, "imageLinks");
    // Runs from largest to smallest and stops at the first size that has a link; a volume with
    // only "small" and "thumbnail" yields "small".
    for (const char* size :
         {"extraLarge", "large", "medium", "small", "thumbnail", "smallThumbnail"}) {
        auto url = CatalogueJson::text(links, size);
        if (!url)
            continue;
        if (url->starts_with("http://"))
            url->replace(0, 7, "https://");
        eraseAll(*url, "&edge=curl");
        return url;
    }
    return std::nullopt;
}

std::optional<protocol::CoreBookMetadata> GoogleBooksClient::lookup(const std::string& isbn) const
{
    // One result is enough, since only the first is read.
    const auto found = volumes("isbn:" + isbn, 1);
    if (found.empty())
        return std::nullopt;
    const auto& info = found.front();
    protocol::CoreBookMetadata m;
    m.title = CatalogueJson::text(info, "title");
    // A book without a title counts as not found, even if other fields are filled.
    if (!m.title)
        return std::nullopt;
    std::vector<std::string> authors;
    const auto& list = CatalogueJson::child(info, "authors");
    if (list.is_array())
        for (const auto& a : list)
            if (a.is_string())
                authors.push_back(a.get<std::string>());
    // The names were collected as they came; trimming, dropping blanks and removing repeats happen
    // in joinNames.
    m.author = CatalogueJson::joinNames(authors);
    m.publisher = CatalogueJson::text(info, "publisher");
    m.publicationYear = CatalogueJson::year(CatalogueJson::text(info, "publishedDate"));
    m.coverUrl = cover(info);
    m.summary = CatalogueJson::text(info, "description");
    m.pageCount = CatalogueJson::count(info, "pageCount");
    return m;
}

std::vector<protocol::CoreCoverCandidate>
GoogleBooksClient::coversForIsbn(const std::string& isbn) const
{
    std::vector<protocol::CoreCoverCandidate> covers;
    // Up to five volumes may share the ISBN. Those without an image are passed over, and the
    // service's order is kept.
    for (const auto& info : volumes("isbn:" + isbn, 5))
        if (auto url = cover(info))
            covers.push_back({*url, kSource});
    return covers;
}

std::vector<protocol::CoreCoverCandidate>
GoogleBooksClient::coversByTitle(const std::string& title,
                                 const std::optional<std::string>& author) const
{
    // The author narrows the query only when given; otherwise the title stands alone.
    std::string query = "intitle:" + title;
    if (author && !author->empty())
        query += " inauthor:" + *author;
    std::vector<protocol::CoreCoverCandidate> covers;
    for (const auto& info : volumes(query, 10))
        if (auto url = cover(info))
            covers.push_back({*url, kSource});
    return covers;
}

} // namespace vellumora::core::catalogues

namespace vellumora::core::catalogues {

std::vector<SearchHit> GoogleBooksClient::search(const SearchTerms& terms, std::size_t limit) const
{
    std::string query = terms.query;
    // Adds each filled field with its prefix, separated by one blank: query "sea" with subject
    // "history" becomes "sea subject:history". The pairs hold pointers, so the terms are not
    // copied.
    for (const auto& [prefix, value] :
         {std::pair{"intitle:", &terms.title}, std::pair{"inauthor:", &terms.author},
          std::pair{"subject:", &terms.subject}})
        if (!value->empty())
            query += (query.empty() ? "" : " ") + std::string(prefix) + *value;
    std::string target = "/books/v1/volumes?q=" + CatalogueHttp::encode(query) +
                         "&maxResults=" + std::to_string(limit) + "&printType=books";
    // One language narrows the answer; several are left to the ranking.
    if (terms.languages.size() == 1)
        target += "&langRestrict=" + CatalogueHttp::encode(terms.languages.front());
    if (!apiKey_.empty())
        target += "&key=" + CatalogueHttp::encode(apiKey_);

    std::vector<SearchHit> hits;
    const auto answer = http_.getJson(http_.settings().googleBooksUrl, target);
    if (!answer)
        return hits;
    const auto& items = CatalogueJson::child(*answer, "items");
    if (!items.is_array())
        return hits;
    for (const auto& item : items) {
        const auto& info = CatalogueJson::child(item, "volumeInfo");
        SearchHit hit;
        hit.title = CatalogueJson::text(info, "title");
        // The id sits on the item, beside "volumeInfo". It is required because sourceData refers
        // to the volume by it.
        const auto id = CatalogueJson::text(item, "id");
        if (!hit.title || !id)
            continue;
        hit.author = CatalogueJson::joinNames(CatalogueJson::texts(info, "authors"));
        const auto& identifiers = CatalogueJson::child(info, "industryIdentifiers");
        if (identifiers.is_array())
            for (const auto& identifier : identifiers) {
                const auto type = CatalogueJson::text(identifier, "type");
                // ISBN-13 wins in either order: an ISBN_10 fills only an empty field, and an
                // ISBN_13 replaces what is there. Other identifier types are ignored.
                if ((type == "ISBN_13" || type == "ISBN_10") && (!hit.isbn || type == "ISBN_13"))
                    hit.isbn = CatalogueJson::text(identifier, "identifier");
            }
        hit.coverUrl = cover(info);
        hit.publisher = CatalogueJson::text(info, "publisher");
        hit.summary = CatalogueJson::text(info, "description");
        hit.language = CatalogueJson::text(info, "language");
        // stoi cannot throw here, since year returns exactly four digits: "2005-03-01" gives 2005.
        if (const auto year = CatalogueJson::year(CatalogueJson::text(info, "publishedDate")))
            hit.publicationYear = std::stoi(*year);
        hit.source = kSource;
        hit.sourceData = {{"source", "google_books"}, {"id", *id}};
        // Read before the hit is added, so the first kept hit has rank 0. Skipped items leave no
        // gap, and relevance takes points off by this number.
        hit.rank = hits.size();
        hits.push_back(std::move(hit));
    }
    return hits;
}

} // namespace vellumora::core::catalogues
