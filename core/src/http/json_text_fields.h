#pragma once

// The object fields of the local API's text forms (book and contact lists written as JSON text):
// `"key":value,` with null for an absent value. The caller opens the object and turns the last
// comma into its closing brace.

#include "core/transfer/json_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::http::json_text {

inline void appendValue(std::string& out, const std::string& value)
{
    transfer::appendJsonString(out, value);
}
inline void appendValue(std::string& out, std::int32_t value)
{
    transfer::appendJsonNumber(out, std::int64_t{value});
}
inline void appendValue(std::string& out, std::int64_t value)
{
    transfer::appendJsonNumber(out, value);
}
inline void appendValue(std::string& out, double value)
{
    transfer::appendJsonNumber(out, value);
}
inline void appendValue(std::string& out, bool value)
{
    out.append(value ? "true" : "false");
}
inline void appendValue(std::string& out, const std::vector<std::string>& values)
{
    out.push_back('[');
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            out.push_back(',');
        transfer::appendJsonString(out, values[i]);
    }
    out.push_back(']');
}
template <class T> void appendValue(std::string& out, const std::optional<T>& value)
{
    if (value)
        appendValue(out, *value);
    else
        out.append("null");
}

template <class T> void appendField(std::string& out, const char* key, const T& value)
{
    out.push_back('"');
    out.append(key);
    out.append("\":");
    appendValue(out, value);
    out.push_back(',');
}

} // namespace vellumora::core::http::json_text
