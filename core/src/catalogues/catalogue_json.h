#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora::core::catalogues {

// Lenient readers for the services' JSON: a missing key, a null or a value of another kind reads
// as nothing instead of failing the whole answer.
class CatalogueJson
{
public:
    // The text at `key`, trimmed; nothing when absent, not a text or blank.
    static std::optional<std::string> text(const nlohmann::json& object, std::string_view key);
    // The whole number at `key` when it is a positive number (or a text holding one).
    static std::optional<std::uint32_t> count(const nlohmann::json& object, std::string_view key);
    // The non-blank texts of the list at `key`, trimmed; other elements are skipped.
    static std::vector<std::string> texts(const nlohmann::json& object, std::string_view key);
    // The object at `key`, or an empty object.
    static const nlohmann::json& child(const nlohmann::json& object, std::string_view key);
    // The first four-digit year in a date text ("March 2005", "2005-03-01", "1 janv. 2005").
    static std::optional<std::string> year(const std::optional<std::string>& date);
    // Non-empty texts joined with ", ", each once; nothing when none is left.
    static std::optional<std::string> joinNames(const std::vector<std::string>& names);
};

// The text without leading and trailing blanks; nothing when that leaves it empty.
std::optional<std::string> nonBlank(std::string_view text);

// ISBN as the services take it: digits and a final X, without hyphens or blanks.
std::string cleanIsbn(std::string_view isbn);

} // namespace vellumora::core::catalogues
