#pragma once

#include "core/catalogues/catalogue_http.h"
#include "core/catalogues/search_hit.h"
#include "protocol/records/book_records.h"

#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::catalogues {

// Google Books: the volumes search, by "isbn:" for metadata and covers, by "intitle:" and
// "inauthor:" for covers by title. The user's API key goes with these requests only.
class GoogleBooksClient
{
public:
    static constexpr const char* kSource = "Google Books";

    GoogleBooksClient(const CatalogueHttp& http, std::string apiKey)
        : http_(http), apiKey_(std::move(apiKey))
    {
    }

    std::optional<protocol::CoreBookMetadata> lookup(const std::string& isbn) const;
    std::vector<protocol::CoreCoverCandidate> coversForIsbn(const std::string& isbn) const;
    std::vector<protocol::CoreCoverCandidate>
    coversByTitle(const std::string& title, const std::optional<std::string>& author) const;
    // Books matching the search terms, at most `limit`, in the service's order.
    std::vector<SearchHit> search(const SearchTerms& terms, std::size_t limit) const;

private:
    // The "volumeInfo" objects of the volumes found for `query`.
    std::vector<nlohmann::json> volumes(const std::string& query, int maxResults) const;
    static std::optional<std::string> cover(const nlohmann::json& volumeInfo);

    const CatalogueHttp& http_;
    std::string apiKey_;
};

} // namespace vellumora::core::catalogues
