#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora::core::crypto {

// Initialises libsodium once per process; every crypto entry point calls it first.
void ensureSodium();

// Lower-case hexadecimal, the text form of public keys.
std::string toHex(const std::uint8_t* bytes, std::size_t size);
// Exactly `size` bytes from hexadecimal text (either case); nullopt for anything else.
std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text, std::size_t size);

// Standard base64 with padding, the text form of sealed blobs.
std::string toBase64(const std::uint8_t* bytes, std::size_t size);
std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text);

} // namespace vellumora::core::crypto
