#include "crypto/identity_vault.h"

#include "abi/core_error.h"
#include "crypto/sodium_support.h"
#include "store/sql_values.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// Writes the key to a temporary name readable by the user only, then renames it into place, so
// that a crash never leaves a half-written key file.
void writeKeyFile(const std::filesystem::path& file, const SecretBytes& key)
{
    std::filesystem::create_directories(file.parent_path());
    const auto temporary = file.string() + ".tmp";
    std::remove(temporary.c_str());
#ifdef _WIN32
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(key.data()),
                  static_cast<std::streamsize>(key.size()));
        if (!out)
            throw CoreError("Cannot write the identity key file " + file.string());
    }
#else
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw CoreError("Cannot create the identity key file " + file.string());
    const bool written =
        ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        std::remove(temporary.c_str());
        throw CoreError("Cannot write the identity key file " + file.string());
    }
#endif
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::remove(temporary.c_str());
        throw CoreError("Cannot write the identity key file " + file.string() + ": " +
                        error.message());
    }
}

} // namespace

std::optional<SecretBytes> IdentityVault::readKey() const
{
    std::ifstream in(keyFile_, std::ios::binary);
    if (!in)
        return std::nullopt;
    SecretBytes key(kKeySize);
    in.read(reinterpret_cast<char*>(key.data()), static_cast<std::streamsize>(key.size()));
    if (in.gcount() != static_cast<std::streamsize>(kKeySize) || in.peek() != EOF)
        return std::nullopt;
    return key;
}

SecretBytes IdentityVault::writeNewKey() const
{
    SecretBytes key(kKeySize);
    crypto_aead_xchacha20poly1305_ietf_keygen(key.data());
    writeKeyFile(keyFile_, key);
    return key;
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
