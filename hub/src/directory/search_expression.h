#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellumora::hub {

// Turns what a user typed into a full-text query: every word must begin a word of the name or
// the description ("bibli mou" finds "Bibliothèque du Moulin"). Words are quoted, so the text can
// never be read as query syntax. No word at all gives no query.
std::optional<std::string> prefixSearchExpression(std::string_view text);

} // namespace vellumora::hub
