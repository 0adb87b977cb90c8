#include "base/pairing_check_code.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace vellumora::base {

namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::string_view kContext = "vellumora-pairing-check-v1";

} // namespace

std::string pairingCheckCode(std::span<const std::uint8_t> ed25519A,
                             std::span<const std::uint8_t> x25519A,
                             std::span<const std::uint8_t> ed25519B,
                             std::span<const std::uint8_t> x25519B)
{
    for (const auto key : {ed25519A, x25519A, ed25519B, x25519B})
        if (key.size() != kKeySize)
            return {};
    if (sodium_init() < 0)
        return {};
    const bool aFirst =
        std::lexicographical_compare(ed25519A.begin(), ed25519A.end(), ed25519B.begin(),
                                     ed25519B.end()) ||
        std::equal(ed25519A.begin(), ed25519A.end(), ed25519B.begin(), ed25519B.end());
    const auto first = aFirst ? std::array{ed25519A, x25519A} : std::array{ed25519B, x25519B};
    const auto second = aFirst ? std::array{ed25519B, x25519B} : std::array{ed25519A, x25519A};

    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(kContext.data()),
                              kContext.size());
    for (const auto& pair : {first, second})
        for (const auto key : pair)
            crypto_generichash_update(&state, key.data(), key.size());
    std::array<std::uint8_t, crypto_generichash_BYTES> digest{};
    crypto_generichash_final(&state, digest.data(), digest.size());

    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i)
        value = (value << 8) | digest[i];
    const auto number = static_cast<unsigned>(value % 1000000u);
    char text[8];
    std::snprintf(text, sizeof text, "%03u %03u", number / 1000u, number % 1000u);
    return text;
}

bool sameKey(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    return a.size() == b.size() && (a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0);
}

} // namespace vellumora::base
