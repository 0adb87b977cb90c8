#include "hub/security/credentials.h"

#include <sodium.h>

#include <cctype>
#include <stdexcept>
#include <string>

namespace vellumora::hub {

namespace {

constexpr std::string_view kRecoveryAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr std::size_t kRecoveryLength = 12;

SecretDigest digestOf(std::string_view domain, std::string_view salt, std::string_view secret)
{
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, sizeof(SecretDigest));
    // Domain and salt are length-prefixed so that no two inputs share a byte stream.
    for (const auto part : {domain, salt, secret}) {
        const auto size = static_cast<std::uint64_t>(part.size());
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(&size),
                                  sizeof size);
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(part.data()),
                                  part.size());
    }
    SecretDigest digest{};
    crypto_generichash_final(&state, digest.data(), digest.size());
    sodium_memzero(&state, sizeof state);
    return digest;
}

} // namespace

void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

Secret newWriteToken()
{
    ensureSodium();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    constexpr auto variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    std::string text(sodium_base64_encoded_len(sizeof bytes, variant), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, sizeof bytes, variant);
    sodium_memzero(bytes, sizeof bytes);
    text.resize(text.find('\0'));
    return Secret(std::move(text));
}

Secret newRecoveryCode()
{
    ensureSodium();
    std::string code(kRecoveryLength, '\0');
    for (auto& c : code)
        c = kRecoveryAlphabet[randombytes_uniform(
            static_cast<std::uint32_t>(kRecoveryAlphabet.size()))];
    return Secret(std::move(code));
}

SecretDigest writeTokenDigest(std::string_view token)
{
    ensureSodium();
    return digestOf("vellumora-hub write token", {}, token);
}

SecretDigest relayTokenDigest(std::string_view mailboxId, std::string_view kind,
                              std::string_view token)
{
    ensureSodium();
    const std::string domain = "vellumora-hub relay " + std::string(kind) + " token";
    return digestOf(domain, mailboxId, token);
}

SecretDigest recoveryCodeDigest(std::string_view nodeId, std::string_view code)
{
    ensureSodium();
    std::string normalised;
    normalised.reserve(code.size());
    for (const char c : code) {
        if (c == '-' || std::isspace(static_cast<unsigned char>(c)))
            continue;
        normalised.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    const auto digest = digestOf("vellumora-hub recovery code", nodeId, normalised);
    sodium_memzero(normalised.data(), normalised.size());
    return digest;
}

bool sameDigest(const SecretDigest& candidate, const void* stored, std::size_t storedSize)
{
    if (storedSize != candidate.size())
        return false;
    return sodium_memcmp(candidate.data(), stored, candidate.size()) == 0;
}

} // namespace vellumora::hub
