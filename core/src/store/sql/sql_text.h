#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vellumora::core::store {

// Joins the pieces of one SQL text (shared column lists and clauses). Appending into one reserved
// string also keeps g++ 12 from misreading `std::string(a) + b` chains as out-of-bounds copies.
inline std::string sqlText(std::initializer_list<std::string_view> parts)
{
    std::size_t size = 0;
    for (const auto part : parts)
        size += part.size();
    std::string text;
    text.reserve(size);
    for (const auto part : parts)
        text.append(part.data(), part.size());
    return text;
}

// A table or column name as an SQL identifier: in double quotes, a quote in it doubled.
inline std::string quotedIdentifier(std::string_view name)
{
    std::string out = "\"";
    for (const char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace vellumora::core::store
