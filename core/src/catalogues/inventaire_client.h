#pragma once

#include "core/catalogues/catalogue_http.h"
#include "core/catalogues/search_hit.h"
#include "protocol/records/book_records.h"

#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::catalogues {

// Inventaire: editions by "isbn:" URI with their works, authors and publisher in the same answer
// (relatives), and the works search for covers by title. Images are paths on the service.
class InventaireClient
{
public:
    static constexpr const char* kSource = "Inventaire";

    explicit InventaireClient(const CatalogueHttp& http) : http_(http) {}

    std::optional<protocol::CoreBookMetadata> lookup(const std::string& isbn,
                                                     const std::string& lang) const;
    std::vector<protocol::CoreCoverCandidate> coversForIsbn(const std::string& isbn) const;
    std::vector<protocol::CoreCoverCandidate>
    coversByTitle(const std::string& title, const std::optional<std::string>& author) const;
    // Books matching the search terms, at most `limit`, in the service's order.
    std::vector<SearchHit> search(const SearchTerms& terms, std::size_t limit) const;

private:
    // The entities answer and the edition's URI in it, or nothing when the ISBN is unknown.
    std::optional<std::pair<nlohmann::json, std::string>> edition(const std::string& isbn,
                                                                  bool withRelatives) const;
    std::optional<std::string> image(const nlohmann::json& entity) const;

    const CatalogueHttp& http_;
};

} // namespace vellumora::core::catalogues
