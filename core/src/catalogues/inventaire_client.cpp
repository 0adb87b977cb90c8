/*
 * Reads editions and works from a service whose entities point to one another by URI. For an ISBN,
 * edition fetches the entity together with its relatives, and lookup then follows the links from
 * edition to work to author inside that one answer, without further requests. Covers by title and
 * the general search use the works search instead, whose results are flat. Image paths are made
 * absolute against the configured service address.
 */
#include "core/catalogues/inventaire_client.h"

#include "core/catalogues/catalogue_json.h"

namespace vellumora::core::catalogues {

namespace {

// Claim properties of editions and works.
constexpr const char* kTitle = "wdt:P1476";
constexpr const char* kPublicationDate = "wdt:P577";
constexpr const char* kPageCount = "wdt:P1104";
constexpr const char* kPublisher = "wdt:P123";
constexpr const char* kEditionOf = "wdt:P629";
constexpr const char* kAuthor = "wdt:P50";
constexpr const char* kImageHash = "invp:P2";
// These are the links lookup follows: edition to work, work to author, edition to publisher. A
// further link followed there must be added here too, or its entity would be absent from the
// answer and its name silently left out.
constexpr const char* kRelatives = "wdt:P629|wdt:P50|wdt:P123";

// Gives the list of claims, or an empty object when there is none, so callers test is_array before
// using it.
const nlohmann::json& claims(const nlohmann::json& entity, const char* property)
{
    return CatalogueJson::child(CatalogueJson::child(entity, "claims"), property);
}

std::vector<std::string> claimTexts(const nlohmann::json& entity, const char* property)
{
    std::vector<std::string> values;
    const auto& list = claims(entity, property);
    // Values that are not texts are skipped; the others are passed on untrimmed, as many of them
    // are URIs used as keys.
    if (list.is_array())
        for (const auto& v : list)
            if (v.is_string())
                values.push_back(v.get<std::string>());
    return values;
}

std::optional<std::string> firstClaim(const nlohmann::json& entity, const char* property)
{
    auto values = claimTexts(entity, property);
    // Only the first value counts: if it is empty, later ones are not tried.
    if (values.empty() || values.front().empty())
        return std::nullopt;
    return values.front();
}

// The entity's label in `lang`, else in English, else any.
std::optional<std::string> label(const nlohmann::json& entity, const std::string& lang)
{
    const auto& labels = CatalogueJson::child(entity, "labels");
    if (auto l = CatalogueJson::text(labels, lang))
        return l;
    if (auto l = CatalogueJson::text(labels, "en"))
        return l;
    // Keys are visited in sorted order, so the fallback is the first code in the alphabet whose
    // label is not blank.
    if (labels.is_object())
        for (const auto& [key, value] : labels.items())
            if (auto l = CatalogueJson::text(labels, key))
                return l;
    return std::nullopt;
}

} // namespace

// Returns the whole answer with the key of the edition in it, because the relatives sit beside the
// edition under "entities". A returned key is always present there, which the callers rely on.
std::optional<std::pair<nlohmann::json, std::string>>
InventaireClient::edition(const std::string& isbn, bool withRelatives) const
{
    const std::string uri = "isbn:" + isbn;
    std::string target = "/api/entities?action=by-uris&uris=" + CatalogueHttp::encode(uri);
    // The edition's works, their authors and the publisher come in the same answer.
    if (withRelatives)
        target += "&relatives=" + CatalogueHttp::encode(kRelatives);
    auto answer = http_.getJson(http_.settings().inventaireUrl, target);
    if (!answer)
        return std::nullopt;
    const auto& entities = CatalogueJson::child(*answer, "entities");
    if (!entities.is_object())
        return std::nullopt;
    // An ISBN-10 or a hyphenated form is answered under the edition's canonical URI.
    std::string key = uri;
    if (auto redirected = CatalogueJson::text(CatalogueJson::child(*answer, "redirects"), uri))
        key = *redirected;
    // If neither the asked URI nor its redirect is present, the first entity of type "edition" is
    // taken. The type test matters because works, authors and publishers can be in the same map.
    if (!entities.contains(key)) {
        key.clear();
        for (const auto& [k, entity] : entities.items())
            if (CatalogueJson::text(entity, "type") == "edition") {
                key = k;
                break;
            }
        if (key.empty())
            return std::nullopt;
    }
    // `entities` refers into the answer, so it must not be used after this move; `key` is a copy
    // of its own.
    return std::make_pair(std::move(*answer), key);
}

std::optional<std::string> InventaireClient::image(const nlohmann::json& entity) const
{
    const auto& base = http_.settings().inventaireUrl;
    // The ready image address comes first; the path built from the hash claim serves only when
    // that is missing.
    if (auto url = CatalogueJson::text(CatalogueJson::child(entity, "image"), "url"))
        return CatalogueHttp::absolute(base, *url);
    if (auto hash = firstClaim(entity, kImageHash))
        return CatalogueHttp::absolute(base, "/img/entities/" + *hash);
    return std::nullopt;
}

std::optional<protocol::CoreBookMetadata> InventaireClient::lookup(const std::string& isbn,
                                                                   const std::string& lang) const
{
    const auto found = edition(isbn, true);
    if (!found)
        return std::nullopt;
    // Indexing a const JSON object with a missing key is undefined, so this depends on edition
    // having checked both "entities" and the key.
    const auto& entities = found->first["entities"];
    const auto& entity = entities[found->second];

    protocol::CoreBookMetadata m;
    // The title claim is preferred to a label, which depends on the language asked for.
    m.title = firstClaim(entity, kTitle);
    if (!m.title)
        m.title = label(entity, lang);
    if (!m.title)
        return std::nullopt;

    std::vector<std::string> authors;
    // The edition's claims name its works, and each work's claims name its authors. A link whose
    // entity is absent reads as an empty object and adds no name. An author shared by two works is
    // collected twice and reduced to one by joinNames.
    for (const auto& work : claimTexts(entity, kEditionOf))
        for (const auto& author : claimTexts(CatalogueJson::child(entities, work), kAuthor))
            if (auto name = label(CatalogueJson::child(entities, author), lang))
                authors.push_back(*name);
    m.author = CatalogueJson::joinNames(authors);
    // A publisher without a label stays unset; its URI is not shown in place of a name.
    if (auto publisher = firstClaim(entity, kPublisher))
        m.publisher = label(CatalogueJson::child(entities, *publisher), lang);
    m.publicationYear = CatalogueJson::year(firstClaim(entity, kPublicationDate));
    m.coverUrl = image(entity);
    const auto& pages = claims(entity, kPageCount);
    // count reads by key, so the first claim is wrapped in a small object to apply the same rules:
    // 320 and "320" both give 320, while 0 gives nothing.
    if (pages.is_array() && !pages.empty())
        m.pageCount = CatalogueJson::count(nlohmann::json{{"pages", pages.front()}}, "pages");
    return m;
}

std::vector<protocol::CoreCoverCandidate>
InventaireClient::coversForIsbn(const std::string& isbn) const
{
    std::vector<protocol::CoreCoverCandidate> covers;
    // The image comes from the edition itself, so the relatives are not requested.
    if (const auto found = edition(isbn, false))
        if (auto url = image(found->first["entities"][found->second]))
            covers.push_back({*url, kSource});
    return covers;
}

std::vector<protocol::CoreCoverCandidate>
InventaireClient::coversByTitle(const std::string& title,
                                const std::optional<std::string>& author) const
{
    std::string search = title;
    if (author && !author->empty())
        search += " " + *author;
    const auto answer = http_.getJson(
        http_.settings().inventaireUrl,
        "/api/search?types=works&search=" + CatalogueHttp::encode(search) + "&lang=en&limit=10");
    std::vector<protocol::CoreCoverCandidate> covers;
    if (!answer)
        return covers;
    const auto& results = CatalogueJson::child(*answer, "results");
    if (!results.is_array())
        return covers;
    // Works without an image are passed over, so there can be fewer than the ten requested.
    for (const auto& result : results)
        if (auto path = CatalogueJson::text(result, "image"))
            covers.push_back(
                {CatalogueHttp::absolute(http_.settings().inventaireUrl, *path), kSource});
    return covers;
}

} // namespace vellumora::core::catalogues

namespace vellumora::core::catalogues {

// The works search: works carry a label, a description (often naming the author) and an image.
std::vector<SearchHit> InventaireClient::search(const SearchTerms& terms, std::size_t limit) const
{
    std::string text;
    // The fields go into one free text without prefixes: title "Emma" with subject "novel"
    // searches for "Emma novel".
    for (const auto* part : {&terms.query, &terms.title, &terms.author, &terms.subject})
        if (!part->empty())
            text += (text.empty() ? "" : " ") + *part;
    // Only the first language is sent, with English when none was asked for. It also becomes the
    // language of the hits, but only if the reader named one, so the English default earns no
    // language points.
    const std::string lang = terms.languages.empty() ? "en" : terms.languages.front();
    const auto answer =
        http_.getJson(http_.settings().inventaireUrl,
                      "/api/search?types=works&search=" + CatalogueHttp::encode(text) + "&lang=" +
                          CatalogueHttp::encode(lang) + "&limit=" + std::to_string(limit));
    std::vector<SearchHit> hits;
    if (!answer)
        return hits;
    const auto& results = CatalogueJson::child(*answer, "results");
    if (!results.is_array())
        return hits;
    for (const auto& result : results) {
        SearchHit hit;
        hit.title = CatalogueJson::text(result, "label");
        const auto uri = CatalogueJson::text(result, "uri");
        // Both are required: the title to show the book, the URI to refer back to it in
        // sourceData.
        if (!hit.title || !uri)
            continue;
        // No author or ISBN is filled in from these results, so the hits earn neither of those
        // points in the ranking.
        hit.summary = CatalogueJson::text(result, "description");
        if (const auto path = CatalogueJson::text(result, "image"))
            hit.coverUrl = CatalogueHttp::absolute(http_.settings().inventaireUrl, *path);
        // Labels come in the language asked for when the work has one.
        if (!terms.languages.empty())
            hit.language = lang;
        hit.source = kSource;
        hit.sourceData = {{"source", "inventaire"}, {"uri", *uri}};
        // Counts kept hits only, starting from 0, so it is read before the hit is added.
        hit.rank = hits.size();
        hits.push_back(std::move(hit));
    }
    return hits;
}

} // namespace vellumora::core::catalogues
