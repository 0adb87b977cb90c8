#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellumora::core::transfer {

// Appends `text` as a JSON string (quotes included). Bytes that are not UTF-8 become U+FFFD, so
// that what is written is always valid JSON text.
void appendJsonString(std::string& out, std::string_view text);
// Appends the shortest text that reads back as exactly `value`; null for infinities and NaN,
// which JSON cannot hold.
void appendJsonNumber(std::string& out, double value);
void appendJsonNumber(std::string& out, std::int64_t value);

} // namespace vellumora::core::transfer
