#pragma once

#include <algorithm>
#include <string_view>

namespace vellumora::core::store {

// True for a text of nothing but blanks (spaces, tabs, line ends), the empty text included: a
// name like that names nothing.
inline bool isBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

} // namespace vellumora::core::store
