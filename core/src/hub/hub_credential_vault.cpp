/*
 * Seals and opens credential texts with libsodium's XChaCha20-Poly1305, under a key that lives in
 * a file of its own. Both directions read that file on each call, so the object holds only its
 * path. They share one byte layout, the nonce followed by ciphertext and tag, and one way of
 * building the associated data; changing either makes values already stored unopenable. Only
 * sealing creates a key, while opening without one gives nothing.
 */
#include "core/hub/hub_credential_vault.h"

#include "base/secret_file.h"
#include "core/base/core_error.h"
#include "core/crypto/secret_bytes.h"
#include "core/crypto/sodium_support.h"

#include <sodium.h>

#include <algorithm>

namespace vellumora::core::hub {

namespace {

constexpr std::size_t kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;

// The NUL byte ends the fixed label, so label and context cannot run into each other. Sealing and
// opening must pass identical bytes here.
std::string associatedData(const std::string& context)
{
    return std::string("vellumora-hub-credential/1") + '\0' + context;
}

std::optional<crypto::SecretBytes> readKey(const std::filesystem::path& file)
{
    crypto::SecretBytes key(kKeySize);
    if (!base::readSecretFile(file, {key.data(), key.size()}))
        return std::nullopt;
    return key;
}

crypto::SecretBytes writeNewKey(const std::filesystem::path& file)
{
    crypto::SecretBytes key(kKeySize);
    crypto_aead_xchacha20poly1305_ietf_keygen(key.data());
    try {
        base::writeSecretFile(file, {key.data(), key.size()});
    } catch (const std::exception& e) {
        throw CoreError("Cannot write the hub credential key file " + file.string() + " (" +
                        e.what() + ")");
    }
    return key;
}

} // namespace

std::vector<std::uint8_t> HubCredentialVault::seal(const SecretText& plain,
                                                   const std::string& context) const
{
    crypto::ensureSodium();
    auto existing = readKey(keyFile_);
    // A new key is on file before it is used: a failed write throws, so nothing gets sealed under
    // a key that would be lost.
    const crypto::SecretBytes key = existing ? std::move(*existing) : writeNewKey(keyFile_);
    const auto ad = associatedData(context);
    const auto& text = plain.reveal();
    std::vector<std::uint8_t> sealed(kNonceSize + text.size() + kTagSize);
    // Drawn anew for each call and stored in front, because open needs the same nonce.
    randombytes_buf(sealed.data(), kNonceSize);
    unsigned long long sealedSize = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + kNonceSize, &sealedSize,
                                               reinterpret_cast<const unsigned char*>(text.data()),
                                               text.size(),
                                               reinterpret_cast<const unsigned char*>(ad.data()),
                                               ad.size(), nullptr, sealed.data(), key.data());
    sealed.resize(kNonceSize + static_cast<std::size_t>(sealedSize));
    return sealed;
}

std::optional<SecretText> HubCredentialVault::open(const std::vector<std::uint8_t>& sealed,
                                                   const std::string& context) const
{
    crypto::ensureSodium();
    // Also keeps the subtraction below from wrapping: with a 24-byte nonce and a 16-byte tag, 40
    // bytes open to an empty text and 39 are refused.
    if (sealed.size() < kNonceSize + kTagSize)
        return std::nullopt;
    const auto key = readKey(keyFile_);
    if (!key)
        return std::nullopt;
    const auto ad = associatedData(context);
    std::string plain(sealed.size() - kNonceSize - kTagSize, '\0');
    unsigned long long openedSize = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(plain.data()), &openedSize, nullptr,
            sealed.data() + kNonceSize, sealed.size() - kNonceSize,
            reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), sealed.data(),
            key->data()) != 0)
        return std::nullopt;
    return SecretText(std::move(plain));
}

} // namespace vellumora::core::hub
