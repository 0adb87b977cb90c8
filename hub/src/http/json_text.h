#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellumora::hub {

// Pieces of a streaming JSON writer for bulk answers, where building a document tree first would
// cost more than the data itself. Texts must be valid UTF-8 (everything stored arrived as JSON).
void appendJsonString(std::string& out, std::string_view text);
void appendJsonOptional(std::string& out, const std::optional<std::string>& text);

} // namespace vellumora::hub
