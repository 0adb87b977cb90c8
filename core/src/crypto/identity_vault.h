#pragma once

#include "core/crypto/secret_bytes.h"
#include "core/store/library/identity_repository.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace vellumora::core::crypto {

// The secret half of an identity while it is in use; wiped when it goes away.
struct UnlockedIdentity
{
    SecretBytes ed25519Secret; // 64 bytes: libsodium's seed-and-public-key form
    SecretBytes x25519Secret;  // 32 bytes
};

// Keeps identity secrets encrypted at rest. There is no OS key store in the core, so the
// key-encryption key is 32 random bytes in a file of its own beside the database, readable by
// the user only (0600 on POSIX). The database holds the public keys in clear and the secret keys
// sealed with XChaCha20-Poly1305 under that key, with the library UUID and both public keys as
// associated data, so a row cannot be moved to another library or have its keys swapped. A copy
// of the database without the key file reveals no secret key.
class IdentityVault
{
public:
    static constexpr int kFormat = 1;

    explicit IdentityVault(std::filesystem::path keyFile) : keyFile_(std::move(keyFile)) {}

    // New Ed25519 and X25519 key pairs for the library, sealed for storage. Uses the key file,
    // writing a fresh one when it is missing or unusable (nothing sealed under an unusable key can
    // be opened anyway).
    store::StoredIdentity create(const std::string& libraryUuid) const;

    // Opens the sealed secret keys. Throws CoreError containing "E_IDENTITY_DECRYPT_FAILED" when
    // the key file is missing or wrong or the row was altered.
    UnlockedIdentity unlock(const store::StoredIdentity& identity) const;

    // Copies the key file beside itself ("<name>.archived-<UTC time>", readable by the user only)
    // before an identity sealed under it is replaced; answers the copy's path, none when there is
    // no key file.
    std::optional<std::filesystem::path> archiveKeyFile() const;

private:
    std::optional<SecretBytes> readKey() const;
    SecretBytes writeNewKey() const;

    std::filesystem::path keyFile_;
};

} // namespace vellumora::core::crypto
