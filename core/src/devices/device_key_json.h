#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vellumora::core::devices {

// Public keys in pairing bodies travel as JSON lists of byte values (0 to 255).

// The 32-byte key under `name` of a JSON object; none when it is missing or anything else.
std::optional<std::vector<std::uint8_t>> keyFromJson(const nlohmann::json& body, const char* name);
std::optional<std::vector<std::uint8_t>> keyFromJson(const nlohmann::ordered_json& body,
                                                     const char* name);
nlohmann::ordered_json keyToJson(std::span<const std::uint8_t> key);

} // namespace vellumora::core::devices
