#pragma once

#include <string>
#include <string_view>

namespace vellumora::core::store {

// Lower-cases a UTF-8 text for case-insensitive comparison of shelf names and book subjects.
// Covers ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic capitals, which is what library
// catalogues in our languages use; other characters pass unchanged. Invalid UTF-8 bytes pass
// unchanged too, so the fold never fails.
std::string foldCase(std::string_view text);

} // namespace vellumora::core::store
