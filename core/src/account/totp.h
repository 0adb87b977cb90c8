#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora::core::account {

// Time-based one-time passwords as authenticator apps compute them: HMAC-SHA1 over the number of
// 30-second steps since the epoch, six digits, the secret exchanged as base32 text.
class Totp
{
public:
    static constexpr int kStepSeconds = 30;
    static constexpr int kDigits = 6;

    // A new random secret of 20 bytes, as base32 text without padding.
    static std::string newSecret();
    // The code for `secretBase32` at `unixSeconds`; nothing when the secret is not base32.
    static std::optional<std::string> code(std::string_view secretBase32, std::int64_t unixSeconds);
    // True when `code` is the code of the current step or of one step either side (clocks drift).
    static bool verify(std::string_view secretBase32, std::string_view code,
                       std::int64_t unixSeconds);

    static std::string base32(const std::vector<std::uint8_t>& bytes);
    static std::optional<std::vector<std::uint8_t>> fromBase32(std::string_view text);
};

} // namespace vellumora::core::account
