#include "core/catalogues/bnf_client.h"

#include "core/catalogues/catalogue_json.h"

namespace vellumora::core::catalogues {

namespace {

// Records asked for an ISBN: one is the rule, a few cover reprints filed under the same number.
constexpr std::size_t kIsbnRecords = 5;

} // namespace

std::string BnfClient::clause(std::string_view index, std::string_view words)
{
    std::string quoted;
    quoted.reserve(words.size() + 2);
    quoted.push_back('"');
    for (const char c : words) {
        if (static_cast<unsigned char>(c) < 0x20) {
            quoted.push_back(' ');
            continue;
        }
        if (c == '"' || c == '\\' || c == '*' || c == '?' || c == '^')
            quoted.push_back('\\');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return std::string(index) + " all " + quoted;
}

std::vector<BnfRecord> BnfClient::records(const std::string& cql, std::size_t limit) const
{
    const std::string target =
        "/api/SRU?version=1.2&operation=searchRetrieve&query=" + CatalogueHttp::encode(cql) +
        "&recordSchema=unimarcxchange&maximumRecords=" + std::to_string(limit) + "&startRecord=1";
    const auto body =
        http_.getBody(http_.settings().bnfUrl, target, "application/xml, text/xml;q=0.9");
    if (!body)
        return {};
    return readBnfRecords(*body, limit);
}

std::optional<std::string> BnfClient::pageOf(const BnfRecord& record) const
{
    if (record.permalink)
        return record.permalink;
    if (record.ark)
        return CatalogueHttp::absolute(http_.settings().bnfUrl, "/" + *record.ark);
    return std::nullopt;
}

std::optional<protocol::CoreBookMetadata> BnfClient::lookup(const std::string& isbn) const
{
    const auto found = records(clause("bib.isbn", isbn), kIsbnRecords);
    if (found.empty())
        return std::nullopt;
    // The record that carries the ISBN itself, else the service's first.
    const BnfRecord* best = &found.front();
    for (const auto& record : found)
        if (record.preferredIsbn(isbn) == isbn) {
            best = &record;
            break;
        }
    protocol::CoreBookMetadata m;
    m.title = best->title;
    m.author = CatalogueJson::joinNames(best->authors);
    m.publisher = best->publisher;
    m.publicationYear = best->year;
    m.summary = best->summary;
    m.pageCount = best->pageCount;
    return m;
}

std::vector<SearchHit> BnfClient::search(const SearchTerms& terms, std::size_t limit) const
{
    std::string cql;
    for (const auto& [index, words] :
         {std::pair{"bib.anywhere", &terms.query}, std::pair{"bib.title", &terms.title},
          std::pair{"bib.author", &terms.author}, std::pair{"bib.subject", &terms.subject}}) {
        if (!nonBlank(*words))
            continue;
        if (!cql.empty())
            cql += " and ";
        cql += clause(index, *words);
    }
    std::vector<SearchHit> hits;
    if (cql.empty())
        return hits;
    for (const auto& record : records(cql, limit)) {
        SearchHit hit;
        hit.title = record.title;
        hit.author = CatalogueJson::joinNames(record.authors);
        hit.isbn = record.preferredIsbn();
        hit.publisher = record.publisher;
        hit.summary = record.summary;
        hit.language = record.language;
        if (record.year)
            hit.publicationYear = std::stoi(*record.year);
        hit.source = kSource;
        hit.sourceData = {{"source", "bnf"}};
        if (const auto page = pageOf(record))
            hit.sourceData["bnf_uri"] = *page;
        hit.rank = hits.size();
        hits.push_back(std::move(hit));
    }
    return hits;
}

} // namespace vellumora::core::catalogues
