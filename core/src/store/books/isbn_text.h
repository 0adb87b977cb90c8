#pragma once

#include <string>
#include <string_view>

namespace vellumora::core::store {

// An ISBN reduced to what identifies it: its digits and check letter, "x" upper-cased, every
// other character (hyphens, blanks, an "ISBN" prefix's letters) dropped. Two texts name the same
// ISBN when their keys are equal and not empty.
std::string isbnKey(std::string_view text);

// True when the key is 10 or 13 characters long, which is what the import takes for an ISBN.
bool looksLikeIsbn(std::string_view key);

} // namespace vellumora::core::store
