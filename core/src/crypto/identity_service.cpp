#include "core/crypto/identity_service.h"

#include "core/base/core_error.h"
#include "core/crypto/sodium_support.h"
#include "protocol/wire.h"

#include <sodium.h>

#include <algorithm>

namespace vellumora::core::crypto {

namespace {
void checkUuid(const std::string& libraryUuid)
{
    if (libraryUuid.empty())
        throw CoreError("A library UUID is required for the identity");
}
} // namespace

PublicIdentity IdentityService::publicPart(const store::StoredIdentity& stored)
{
    PublicIdentity identity;
    identity.libraryUuid = stored.libraryUuid;
    if (stored.ed25519Public.size() != identity.ed25519.size() ||
        stored.x25519Public.size() != identity.x25519.size())
        throw CoreError("E_IDENTITY_DECRYPT_FAILED: the stored identity of library " +
                        stored.libraryUuid + " is damaged");
    std::copy(stored.ed25519Public.begin(), stored.ed25519Public.end(), identity.ed25519.begin());
    std::copy(stored.x25519Public.begin(), stored.x25519Public.end(), identity.x25519.begin());
    return identity;
}

PublicIdentity IdentityService::loadOrCreate(const std::string& libraryUuid, bool& created)
{
    checkUuid(libraryUuid);
    if (const auto stored = repository_.find(libraryUuid)) {
        // Opening proves the key file and the row still belong together; the secrets are wiped at
        // once.
        vault_.unlock(*stored);
        created = false;
        return publicPart(*stored);
    }
    const auto fresh = vault_.create(libraryUuid);
    repository_.save(fresh);
    created = true;
    return publicPart(fresh);
}

PublicIdentity IdentityService::loadOrCreateIn(SQLite::Database& connection,
                                               const std::string& libraryUuid, bool& created)
{
    checkUuid(libraryUuid);
    if (const auto stored = store::IdentityRepository::findIn(connection, libraryUuid)) {
        vault_.unlock(*stored);
        created = false;
        return publicPart(*stored);
    }
    const auto fresh = vault_.create(libraryUuid);
    store::IdentityRepository::saveIn(connection, fresh);
    created = true;
    return publicPart(fresh);
}

PublicIdentity IdentityService::regenerate(const std::string& libraryUuid, bool& replaced)
{
    checkUuid(libraryUuid);
    if (const auto stored = repository_.find(libraryUuid)) {
        try {
            vault_.unlock(*stored);
            replaced = false;
            return publicPart(*stored);
        } catch (const CoreError&) {
            // Undecryptable: this is the case the replacement is for. The old identity and its
            // key file are kept, so restoring the right key file can bring it back.
            std::optional<std::string> keyCopy;
            if (const auto copied = vault_.archiveKeyFile())
                keyCopy = copied->string();
            repository_.archive(*stored, keyCopy);
        }
    }
    const auto fresh = vault_.create(libraryUuid);
    repository_.save(fresh);
    replaced = true;
    return publicPart(fresh);
}

std::string IdentityService::open(const PublicIdentity& identity, const std::string& sealedBase64)
{
    ensureSodium();
    const auto sealed = fromBase64(sealedBase64);
    if (!sealed || sealed->size() < crypto_box_SEALBYTES)
        throw CoreError("The sealed text is not a sealed blob");
    const auto stored = repository_.find(identity.libraryUuid);
    if (!stored)
        throw CoreError("No identity for library " + identity.libraryUuid);
    const auto unlocked = vault_.unlock(*stored);

    std::string plain(sealed->size() - crypto_box_SEALBYTES, '\0');
    if (crypto_box_seal_open(reinterpret_cast<unsigned char*>(plain.data()), sealed->data(),
                             sealed->size(), identity.x25519.data(),
                             unlocked.x25519Secret.data()) != 0)
        throw CoreError("The sealed text was not sealed for this library or was altered");
    if (!wire::isValidUtf8(plain))
        throw CoreError("The opened blob is not a text");
    return plain;
}

std::string IdentityService::seal(const std::string& recipientX25519Hex, const std::string& plain)
{
    ensureSodium();
    const auto recipient = fromHex(recipientX25519Hex, crypto_box_PUBLICKEYBYTES);
    if (!recipient)
        throw CoreError("The recipient key is not an x25519 public key (64 hexadecimal digits)");
    std::vector<std::uint8_t> sealed(plain.size() + crypto_box_SEALBYTES);
    if (crypto_box_seal(sealed.data(), reinterpret_cast<const unsigned char*>(plain.data()),
                        plain.size(), recipient->data()) != 0)
        throw CoreError("The text could not be sealed for this key");
    return toBase64(sealed.data(), sealed.size());
}

} // namespace vellumora::core::crypto
