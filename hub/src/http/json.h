#pragma once

#include <nlohmann/json.hpp>

#include <optional>

namespace vellumora::hub {

// Bodies keep the key order in which they are written, and 64-bit integers stay exact.
using Json = nlohmann::ordered_json;

// An absent value is written as JSON null.
template <typename T> Json jsonOrNull(const std::optional<T>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

} // namespace vellumora::hub
