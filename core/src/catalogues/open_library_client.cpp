/*
 * Turns ISBNs, titles and search terms into Open Library requests and maps the JSON answers to
 * metadata, cover candidates and search hits. lookup and coversForIsbn both go through edition,
 * which fetches one record from the books API, while coversByTitle and search each build their own
 * search address and walk the "docs" of the answer. The methods keep nothing between calls, so
 * they can be called in any order. A missing answer, or one of an unexpected shape, gives an empty
 * result rather than an error.
 */
#include "core/catalogues/open_library_client.h"

#include "core/catalogues/catalogue_json.h"

namespace vellumora::core::catalogues {

namespace {

// Bounds coversByTitle only; search takes its limit from the caller.
constexpr std::size_t kTitleResults = 10;

// The edition's largest cover address.
std::optional<std::string> editionCover(const nlohmann::json& edition)
{
    // Sizes are tried from large to small and the first one present wins, so a record with only
    // "medium" and "small" gives the medium address.
    const auto& cover = CatalogueJson::child(edition, "cover");
    for (const char* size : {"large", "medium", "small"})
        if (auto url = CatalogueJson::text(cover, size))
            return url;
    return std::nullopt;
}

// "notes" and "description" come as a text or as {"type": ..., "value": text}.
std::optional<std::string> textOrValue(const nlohmann::json& edition, const char* key)
{
    // The plain form is tried first; only when it yields nothing is "value" looked for one level
    // down.
    if (auto t = CatalogueJson::text(edition, key))
        return t;
    return CatalogueJson::text(CatalogueJson::child(edition, key), "value");
}

} // namespace

std::optional<nlohmann::json> OpenLibraryClient::edition(const std::string& isbn) const
{
    const auto& base = http_.settings().openLibraryUrl;
    const auto answer =
        http_.getJson(base, "/api/books?bibkeys=ISBN:" + isbn + "&format=json&jscmd=data");
    // The books API answers an unknown ISBN with an empty object. Ruling that out here also makes
    // begin() below valid to dereference.
    if (!answer || !answer->is_object() || answer->empty())
        return std::nullopt;
    const auto it = answer->find("ISBN:" + isbn);
    // Records are keyed by the requested bibkey. If the answer spells the key differently, its
    // first record is taken, as only one ISBN was asked for.
    const auto& record = it != answer->end() ? *it : answer->begin().value();
    if (!record.is_object())
        return std::nullopt;
    // The caller gets a copy, because record refers into answer, which ends with this call.
    return record;
}

std::optional<protocol::CoreBookMetadata> OpenLibraryClient::lookup(const std::string& isbn) const
{
    const auto record = edition(isbn);
    if (!record)
        return std::nullopt;
    protocol::CoreBookMetadata m;
    m.title = CatalogueJson::text(*record, "title");
    // A record without a title counts as no result, even when it has authors or a cover.
    // coversForIsbn has no such condition and still uses that cover.
    if (!m.title)
        return std::nullopt;

    std::vector<std::string> authors;
    const auto& list = CatalogueJson::child(*record, "authors");
    // Authors without a name are passed over, so they leave no gap in the joined text.
    if (list.is_array())
        for (const auto& a : list)
            if (auto name = CatalogueJson::text(a, "name"))
                authors.push_back(*name);
    m.author = CatalogueJson::joinNames(authors);

    const auto& publishers = CatalogueJson::child(*record, "publishers");
    // Only the first publisher is kept; the empty check must come before front().
    if (publishers.is_array() && !publishers.empty())
        m.publisher = CatalogueJson::text(publishers.front(), "name");
    m.publicationYear = CatalogueJson::year(CatalogueJson::text(*record, "publish_date"));
    m.coverUrl = editionCover(*record);
    m.summary = textOrValue(*record, "description");
    // "notes" is only a fallback: a record with both keeps its description.
    if (!m.summary)
        m.summary = textOrValue(*record, "notes");
    m.pageCount = CatalogueJson::count(*record, "number_of_pages");
    return m;
}

std::vector<protocol::CoreCoverCandidate>
OpenLibraryClient::coversForIsbn(const std::string& isbn) const
{
    std::vector<protocol::CoreCoverCandidate> covers;
    if (const auto record = edition(isbn))
        if (auto url = editionCover(*record))
            covers.push_back({*url, kSource});
    return covers;
}

std::vector<protocol::CoreCoverCandidate>
OpenLibraryClient::coversByTitle(const std::string& title,
                                 const std::optional<std::string>& author) const
{
    std::string target = "/search.json?title=" + CatalogueHttp::encode(title);
    // An empty author is left out like a missing one, so the search runs on the title alone.
    if (author && !author->empty())
        target += "&author=" + CatalogueHttp::encode(*author);
    // The limit counts books, not covers: of ten results, those without a "cover_i" are dropped
    // below, so fewer candidates may come back.
    target += "&fields=key,title,author_name,cover_i&limit=" + std::to_string(kTitleResults);

    std::vector<protocol::CoreCoverCandidate> covers;
    const auto answer = http_.getJson(http_.settings().openLibraryUrl, target);
    if (!answer)
        return covers;
    const auto& docs = CatalogueJson::child(*answer, "docs");
    if (!docs.is_array())
        return covers;
    for (const auto& doc : docs) {
        // The image address is built from the cover id without another request: id 123 becomes
        // "/b/id/123-L.jpg" on the covers service, where L is the large size.
        if (const auto id = CatalogueJson::count(doc, "cover_i"))
            covers.push_back({CatalogueHttp::absolute(http_.settings().openLibraryCoversUrl,
                                                      "/b/id/" + std::to_string(*id) + "-L.jpg"),
                              kSource});
    }
    return covers;
}

} // namespace vellumora::core::catalogues

namespace vellumora::core::catalogues {

std::vector<SearchHit> OpenLibraryClient::search(const SearchTerms& terms, std::size_t limit) const
{
    std::string target = "/search.json?";
    // Each filled term brings its own trailing "&", so "fields" can follow directly. With only the
    // title "Dune" set, the target begins "/search.json?title=Dune&fields=".
    for (const auto& [key, value] :
         {std::pair{"q", &terms.query}, std::pair{"title", &terms.title},
          std::pair{"author", &terms.author}, std::pair{"subject", &terms.subject}})
        if (!value->empty())
            target += std::string(key) + "=" + CatalogueHttp::encode(*value) + "&";
    target += "fields=key,title,author_name,isbn,cover_i,publisher,first_publish_year,language"
              "&limit=" +
              std::to_string(limit);

    std::vector<SearchHit> hits;
    const auto answer = http_.getJson(http_.settings().openLibraryUrl, target);
    if (!answer)
        return hits;
    const auto& docs = CatalogueJson::child(*answer, "docs");
    if (!docs.is_array())
        return hits;
    for (const auto& doc : docs) {
        SearchHit hit;
        hit.title = CatalogueJson::text(doc, "title");
        const auto key = CatalogueJson::text(doc, "key");
        // Both are required: the title to show the book, the key because sourceData identifies the
        // record by it.
        if (!hit.title || !key)
            continue;
        hit.author = CatalogueJson::joinNames(CatalogueJson::texts(doc, "author_name"));
        // The edition list mixes ISBN-10 and ISBN-13: the first ISBN-13 when there is one.
        for (const auto& isbn : CatalogueJson::texts(doc, "isbn"))
            if (!hit.isbn || (hit.isbn->size() != 13 && isbn.size() == 13))
                hit.isbn = isbn;
        // Hits use the medium image (-M), unlike the large one that coversByTitle offers.
        if (const auto cover = CatalogueJson::count(doc, "cover_i"))
            hit.coverUrl = CatalogueHttp::absolute(http_.settings().openLibraryCoversUrl,
                                                   "/b/id/" + std::to_string(*cover) + "-M.jpg");
        if (const auto publishers = CatalogueJson::texts(doc, "publisher"); !publishers.empty())
            hit.publisher = publishers.front();
        if (const auto year = CatalogueJson::count(doc, "first_publish_year"))
            hit.publicationYear = static_cast<int>(*year);
        if (const auto languages = CatalogueJson::texts(doc, "language"); !languages.empty())
            hit.language = languages.front();
        hit.source = kSource;
        hit.sourceData = {{"source", "openlibrary"}, {"key", *key}};
        // Taken before the push, so ranks run 0, 1, 2 without gaps: if the second document is
        // skipped, the third gets rank 1.
        hit.rank = hits.size();
        hits.push_back(std::move(hit));
    }
    return hits;
}

} // namespace vellumora::core::catalogues
