#pragma once

#include "core/catalogues/bnf_records.h"
#include "core/catalogues/catalogue_http.h"
#include "core/catalogues/search_hit.h"
#include "protocol/records/book_records.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora::core::catalogues {

// The national library's catalogue (BnF) through its SRU service: CQL queries answered with
// UNIMARC records in XML. It has no cover images; its records link to their catalogue pages.
class BnfClient
{
public:
    static constexpr const char* kSource = "BNF";

    explicit BnfClient(const CatalogueHttp& http) : http_(http) {}

    std::optional<protocol::CoreBookMetadata> lookup(const std::string& isbn) const;
    // Books matching the search terms, at most `limit`, in the service's order.
    std::vector<SearchHit> search(const SearchTerms& terms, std::size_t limit) const;

    // `index all "words"`, the words quoted so that nothing in them reads as CQL: quotes and
    // backslashes are escaped, and so are the masking characters * ? ^.
    static std::string clause(std::string_view index, std::string_view words);

private:
    std::vector<BnfRecord> records(const std::string& cql, std::size_t limit) const;
    // The record's page in the catalogue: its permalink, else its identifier on the service.
    std::optional<std::string> pageOf(const BnfRecord& record) const;

    const CatalogueHttp& http_;
};

} // namespace vellumora::core::catalogues
