#include "core/crypto/identity_vault.h"

#include "base/secret_file.h"
#include "core/base/core_error.h"
#include "core/crypto/sodium_support.h"
#include "core/store/sql/sql_values.h"

#include <sodium.h>

#include <algorithm>

namespace vellumora::core::crypto {

namespace {

constexpr std::size_t kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kEdSecretSize = crypto_sign_SECRETKEYBYTES;
constexpr std::size_t kXSecretSize = crypto_box_SECRETKEYBYTES;
constexpr std::size_t kPlainSize = kEdSecretSize + kXSecretSize;

std::vector<std::uint8_t> associatedData(const store::StoredIdentity& identity)
{
    const std::string label = "vellumora-identity/" + std::to_string(identity.format);
    std::vector<std::uint8_t> ad(label.begin(), label.end());
    ad.push_back(0);
    ad.insert(ad.end(), identity.libraryUuid.begin(), identity.libraryUuid.end());
    ad.push_back(0);
    ad.insert(ad.end(), identity.ed25519Public.begin(), identity.ed25519Public.end());
    ad.insert(ad.end(), identity.x25519Public.begin(), identity.x25519Public.end());
    return ad;
}

CoreError decryptFailed(const std::string& libraryUuid, const std::string& why)
{
    return CoreError("E_IDENTITY_DECRYPT_FAILED: the stored identity of library " + libraryUuid +
                     " cannot be decrypted (" + why + ")");
}

} // namespace

std::optional<SecretBytes> IdentityVault::readKey() const
{
    SecretBytes key(kKeySize);
    if (!base::readSecretFile(keyFile_, {key.data(), key.size()}))
        return std::nullopt;
    return key;
}

SecretBytes IdentityVault::writeNewKey() const
{
    SecretBytes key(kKeySize);
    crypto_aead_xchacha20poly1305_ietf_keygen(key.data());
    try {
        base::writeSecretFile(keyFile_, {key.data(), key.size()});
    } catch (const std::exception& e) {
        throw CoreError("Cannot write the identity key file " + keyFile_.string() + " (" +
                        e.what() + ")");
    }
    return key;
}

std::optional<std::filesystem::path> IdentityVault::archiveKeyFile() const
{
    std::error_code error;
    const auto size = std::filesystem::file_size(keyFile_, error);
    if (error)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!bytes.empty() && !base::readSecretFile(keyFile_, {bytes.data(), bytes.size()}))
        return std::nullopt;
    std::string stamp = store::utcNowText();
    std::erase_if(stamp, [](char c) { return c == ':' || c == '-' || c == '.'; });
    auto copy = keyFile_;
    copy += ".archived-" + stamp;
    base::writeSecretFile(copy, {bytes.data(), bytes.size()});
    sodium_memzero(bytes.data(), bytes.size());
    return copy;
}

store::StoredIdentity IdentityVault::create(const std::string& libraryUuid) const
{
    ensureSodium();
    auto existing = readKey();
    SecretBytes key = existing ? std::move(*existing) : writeNewKey();

    store::StoredIdentity identity;
    identity.libraryUuid = libraryUuid;
    identity.format = kFormat;
    identity.createdAt = store::utcNowText();
    identity.ed25519Public.resize(crypto_sign_PUBLICKEYBYTES);
    identity.x25519Public.resize(crypto_box_PUBLICKEYBYTES);

    SecretBytes secrets(kPlainSize);
    crypto_sign_keypair(identity.ed25519Public.data(), secrets.data());
    crypto_box_keypair(identity.x25519Public.data(), secrets.data() + kEdSecretSize);

    identity.nonce.resize(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    randombytes_buf(identity.nonce.data(), identity.nonce.size());
    identity.sealedSecrets.resize(kPlainSize + crypto_aead_xchacha20poly1305_ietf_ABYTES);
    const auto ad = associatedData(identity);
    unsigned long long sealedSize = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(identity.sealedSecrets.data(), &sealedSize,
                                               secrets.data(), secrets.size(), ad.data(), ad.size(),
                                               nullptr, identity.nonce.data(), key.data());
    identity.sealedSecrets.resize(static_cast<std::size_t>(sealedSize));
    return identity;
}

UnlockedIdentity IdentityVault::unlock(const store::StoredIdentity& identity) const
{
    ensureSodium();
    if (identity.format != kFormat)
        throw decryptFailed(identity.libraryUuid,
                            "unknown format " + std::to_string(identity.format));
    const auto key = readKey();
    if (!key)
        throw decryptFailed(identity.libraryUuid, "the key file is missing or unreadable");
    if (identity.nonce.size() != crypto_aead_xchacha20poly1305_ietf_NPUBBYTES ||
        identity.sealedSecrets.size() != kPlainSize + crypto_aead_xchacha20poly1305_ietf_ABYTES)
        throw decryptFailed(identity.libraryUuid, "the stored keys are damaged");

    SecretBytes secrets(kPlainSize);
    const auto ad = associatedData(identity);
    unsigned long long openedSize = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            secrets.data(), &openedSize, nullptr, identity.sealedSecrets.data(),
            identity.sealedSecrets.size(), ad.data(), ad.size(), identity.nonce.data(),
            key->data()) != 0)
        throw decryptFailed(identity.libraryUuid,
                            "the key file does not match or the keys were altered");

    UnlockedIdentity unlocked{SecretBytes(kEdSecretSize), SecretBytes(kXSecretSize)};
    std::copy_n(secrets.data(), kEdSecretSize, unlocked.ed25519Secret.data());
    std::copy_n(secrets.data() + kEdSecretSize, kXSecretSize, unlocked.x25519Secret.data());
    return unlocked;
}

} // namespace vellumora::core::crypto
