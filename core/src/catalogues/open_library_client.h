#pragma once

#include "core/catalogues/catalogue_http.h"
#include "core/catalogues/search_hit.h"
#include "protocol/records/book_records.h"

#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::catalogues {

// Open Library: the books API by ISBN (jscmd=data) for metadata and the edition's cover, the
// search API for covers by title, and the covers service for cover images by cover id.
class OpenLibraryClient
{
public:
    static constexpr const char* kSource = "Open Library";

    explicit OpenLibraryClient(const CatalogueHttp& http) : http_(http) {}

    std::optional<protocol::CoreBookMetadata> lookup(const std::string& isbn) const;
    std::vector<protocol::CoreCoverCandidate> coversForIsbn(const std::string& isbn) const;
    std::vector<protocol::CoreCoverCandidate>
    coversByTitle(const std::string& title, const std::optional<std::string>& author) const;
    // Books matching the search terms, at most `limit`, in the service's order.
    std::vector<SearchHit> search(const SearchTerms& terms, std::size_t limit) const;

private:
    // The edition record of the books API, or nothing when the ISBN is unknown.
    std::optional<nlohmann::json> edition(const std::string& isbn) const;

    const CatalogueHttp& http_;
};

} // namespace vellumora::core::catalogues
