#include "core/account/totp.h"

#include "core/crypto/sodium_support.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sodium.h>

#include <cctype>

namespace vellumora::core::account {

namespace {

constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr std::size_t kSecretBytes = 20;

} // namespace

std::string Totp::base32(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const auto byte : bytes) {
        buffer = (buffer << 8) | byte;
        bits += 8;
        while (bits >= 5) {
            out.push_back(kAlphabet[(buffer >> (bits - 5)) & 31]);
            bits -= 5;
        }
    }
    if (bits > 0)
        out.push_back(kAlphabet[(buffer << (5 - bits)) & 31]);
    return out;
}

std::optional<std::vector<std::uint8_t>> Totp::fromBase32(std::string_view text)
{
    std::vector<std::uint8_t> out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char raw : text) {
        if (raw == '=' || raw == ' ' || raw == '-')
            continue;
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(raw)));
        int value = -1;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= '2' && c <= '7')
            value = 26 + (c - '2');
        if (value < 0)
            return std::nullopt;
        buffer = (buffer << 5) | static_cast<std::uint32_t>(value);
        bits += 5;
        if (bits >= 8) {
            out.push_back(static_cast<std::uint8_t>((buffer >> (bits - 8)) & 0xff));
            bits -= 8;
        }
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

std::string Totp::newSecret()
{
    crypto::ensureSodium();
    std::vector<std::uint8_t> bytes(kSecretBytes);
    randombytes_buf(bytes.data(), bytes.size());
    auto text = base32(bytes);
    sodium_memzero(bytes.data(), bytes.size());
    return text;
}

std::optional<std::string> Totp::code(std::string_view secretBase32, std::int64_t unixSeconds)
{
    auto key = fromBase32(secretBase32);
    if (!key)
        return std::nullopt;
    const auto counter = static_cast<std::uint64_t>(unixSeconds / kStepSeconds);
    std::uint8_t message[8];
    for (int i = 0; i < 8; ++i)
        message[i] = static_cast<std::uint8_t>(counter >> (56 - 8 * i));
    std::uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    const bool ok = HMAC(EVP_sha1(), key->data(), static_cast<int>(key->size()), message,
                         sizeof message, digest, &length) != nullptr;
    sodium_memzero(key->data(), key->size());
    if (!ok || length < 20)
        return std::nullopt;
    const int offset = digest[length - 1] & 0x0f;
    const std::uint32_t binary = (static_cast<std::uint32_t>(digest[offset] & 0x7f) << 24) |
                                 (static_cast<std::uint32_t>(digest[offset + 1]) << 16) |
                                 (static_cast<std::uint32_t>(digest[offset + 2]) << 8) |
                                 static_cast<std::uint32_t>(digest[offset + 3]);
    std::string text = std::to_string(binary % 1000000u);
    return std::string(kDigits - text.size(), '0') + text;
}

bool Totp::verify(std::string_view secretBase32, std::string_view code, std::int64_t unixSeconds)
{
    if (code.size() != kDigits)
        return false;
    bool match = false;
    for (int step = -1; step <= 1; ++step) {
        const auto expected = Totp::code(secretBase32, unixSeconds + step * kStepSeconds);
        if (expected && sodium_memcmp(expected->data(), code.data(), kDigits) == 0)
            match = true;
    }
    return match;
}

} // namespace vellumora::core::account
