#pragma once

#include "core/catalogues/catalogue_settings.h"
#include "core/catalogues/search_hit.h"
#include "core/catalogues/search_sources.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace vellumora::core::catalogues {

// The unified search behind the application's online search: the catalogues asked side by side
// within one time budget, their books merged into one list ranked by relevance.
class CatalogueSearch
{
public:
    CatalogueSearch(CatalogueSettings settings, SearchSources sources);
    // With the settings and sources in force.
    CatalogueSearch();

    // The books found, best first, as result objects: "title", "author", "isbn", "cover_url",
    // "publisher", "summary", "publication_year", "language", "source", "relevance_score" and
    // "source_data" (each only when known). `source` ("openlibrary", "inventaire",
    // "google_books", "bnf") asks that catalogue alone, switched on or not; without it every
    // catalogue switched on is asked. A catalogue this core cannot ask gives nothing.
    // `autocomplete` asks for a short list. CataloguesUnreachable when nothing was found because
    // no catalogue could be reached.
    nlohmann::ordered_json search(const SearchTerms& terms,
                                  const std::optional<std::string>& source,
                                  bool autocomplete) const;

    // How well a book answers the terms (0 and up; see the .cpp for the weights).
    static double relevance(const SearchHit& hit, const SearchTerms& terms);

private:
    CatalogueSettings settings_;
    SearchSources sources_;
};

} // namespace vellumora::core::catalogues
