#include "core/crypto/sodium_support.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>

namespace vellumora::core::crypto {

void ensureSodium()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium could not be initialised");
    });
}

std::string toHex(const std::uint8_t* bytes, std::size_t size)
{
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.resize(size * 2);
    return hex;
}

std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text, std::size_t size)
{
    if (text.size() != size * 2)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    std::size_t written = 0;
    const char* end = nullptr;
    if (sodium_hex2bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &written,
                       &end) != 0 ||
        written != size || end != text.data() + text.size())
        return std::nullopt;
    return bytes;
}

std::string toBase64(const std::uint8_t* bytes, std::size_t size)
{
    constexpr int variant = sodium_base64_VARIANT_ORIGINAL;
    std::string text(sodium_base64_ENCODED_LEN(size, variant), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, variant);
    text.resize(text.size() - 1); // the terminating zero
    return text;
}

std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text)
{
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::size_t written = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &written,
                          &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(written);
    return bytes;
}

} // namespace vellumora::core::crypto
