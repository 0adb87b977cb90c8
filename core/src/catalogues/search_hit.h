#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::catalogues {

// What the user searches the outside catalogues for; every text may be empty. `languages` are
// the reading languages ("fr", "en") the results should preferably be in.
struct SearchTerms
{
    std::string query;
    std::string title;
    std::string author;
    std::string subject;
    std::vector<std::string> languages;
};

// One book found by a catalogue's search, as the catalogue described it.
struct SearchHit
{
    std::optional<std::string> title;
    std::optional<std::string> author;
    std::optional<std::string> isbn;
    std::optional<std::string> coverUrl;
    std::optional<std::string> publisher;
    std::optional<std::string> summary;
    std::optional<std::string> language;
    std::optional<int> publicationYear;
    // The catalogue's name as shown, and the record's identifiers there ({"source": "openlibrary",
    // "key": ...}, {"source": "inventaire", "uri": ...}, {"source": "google_books", "id": ...}).
    std::string source;
    nlohmann::ordered_json sourceData;
    // Position in the catalogue's own answer, best first.
    std::size_t rank = 0;
};

} // namespace vellumora::core::catalogues
