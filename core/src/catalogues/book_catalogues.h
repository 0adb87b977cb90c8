#pragma once

#include "core/catalogues/catalogue_settings.h"
#include "core/catalogues/search_sources.h"
#include "protocol/records/book_records.h"

#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::catalogues {

// Book metadata and cover images from the outside catalogues that are switched on, asked side by
// side within one time budget. A service that is down, slow or answers nonsense simply adds
// nothing.
class BookCatalogues
{
public:
    BookCatalogues(CatalogueSettings settings, SearchSources sources);
    // With the settings and sources in force.
    BookCatalogues();

    // The metadata of the first service that knows the ISBN (Open Library, Google Books,
    // Inventaire, the national library in that order), its missing fields completed from the
    // others; nothing when none knows it. CataloguesUnreachable when none could be reached.
    std::optional<protocol::CoreBookMetadata>
    lookupMetadata(const std::string& isbn, const std::optional<std::string>& lang) const;

    // Covers of the edition with this ISBN: Open Library, Inventaire, then Google Books (the
    // national library's catalogue has no cover images).
    std::vector<protocol::CoreCoverCandidate> coversForIsbn(const std::string& isbn) const;

    // Covers found by title (and author): Open Library, Inventaire, then Google Books when
    // `extraSource` is set or Google Books is switched on.
    std::vector<protocol::CoreCoverCandidate>
    coversByTitle(const std::string& title, const std::optional<std::string>& author,
                  bool extraSource) const;

private:
    CatalogueSettings settings_;
    SearchSources sources_;
};

} // namespace vellumora::core::catalogues
