#pragma once

// Pieces of a streaming JSON writer, for bulk documents where building a tree first would cost
// more than the data itself.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellumora::base {

// Appends `text` as a JSON string, quotes included. Bytes that are not UTF-8 (overlong forms,
// surrogates, values above U+10FFFF, cut sequences) become U+FFFD, so the result is always valid
// JSON text whatever the input held.
void appendJsonString(std::string& out, std::string_view text);
// The same, or null when there is no text.
void appendJsonOptional(std::string& out, const std::optional<std::string>& text);
// The shortest text that reads back as exactly `value`, with a fraction or exponent so that it
// reads back as a real; null for infinities and NaN, which JSON cannot hold.
void appendJsonNumber(std::string& out, double value);
void appendJsonNumber(std::string& out, std::int64_t value);

} // namespace vellumora::base
