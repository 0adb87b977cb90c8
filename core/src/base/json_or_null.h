#pragma once

#include <nlohmann/json.hpp>

#include <optional>

namespace vellumora::core::http {

// `value` as JSON, or null when it is empty.
template <class T> nlohmann::ordered_json orNull(const std::optional<T>& value)
{
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

} // namespace vellumora::core::http
