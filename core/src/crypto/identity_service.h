#pragma once

#include "core/crypto/identity_vault.h"
#include "core/store/library/identity_repository.h"

#include <array>
#include <cstdint>
#include <string>

namespace vellumora::core::crypto {

// What the rest of the core may know of an identity: the library it belongs to and its public
// keys. The secret keys are opened only for the operation that needs them.
struct PublicIdentity
{
    std::string libraryUuid;
    std::array<std::uint8_t, 32> ed25519{};
    std::array<std::uint8_t, 32> x25519{};
};

// The end-to-end identity of a library: one Ed25519 (signing) and one X25519 (key agreement) key
// pair per library UUID. Public keys travel as lower-case hexadecimal text; sealed blobs are
// libsodium sealed boxes as standard base64 text.
class IdentityService
{
public:
    IdentityService(store::Database& db, std::filesystem::path keyFile)
        : repository_(db), vault_(std::move(keyFile))
    {
    }

    // Loads the library's identity, checking that it still decrypts, or creates it on first use.
    // `created` tells which. Throws CoreError "E_IDENTITY_DECRYPT_FAILED…" for an identity that
    // exists but cannot be decrypted; it is left untouched.
    PublicIdentity loadOrCreate(const std::string& libraryUuid, bool& created);
    // The same inside a caller's write transaction on the same database.
    PublicIdentity loadOrCreateIn(SQLite::Database& connection, const std::string& libraryUuid,
                                  bool& created);

    // Replaces an identity that cannot be decrypted (or is missing) with a new one. An identity
    // that still decrypts is kept: replacing it would cut the library off from its peers for
    // nothing. `replaced` tells which.
    PublicIdentity regenerate(const std::string& libraryUuid, bool& replaced);

    // Opens a blob sealed for `identity`'s X25519 key.
    std::string open(const PublicIdentity& identity, const std::string& sealedBase64);

    // Seals `plain` for the holder of the X25519 public key given as hexadecimal text.
    static std::string seal(const std::string& recipientX25519Hex, const std::string& plain);

private:
    static PublicIdentity publicPart(const store::StoredIdentity& stored);

    store::IdentityRepository repository_;
    IdentityVault vault_;
};

} // namespace vellumora::core::crypto
