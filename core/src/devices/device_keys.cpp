#include "core/devices/device_keys.h"

#include "core/base/core_error.h"
#include "core/crypto/identity_vault.h"
#include "core/crypto/sodium_support.h"
#include "core/store/identity_repository.h"

#include <sodium.h>

namespace vellumora::core::devices {

DeviceKeys::DeviceKeys(std::shared_ptr<store::Database> db, std::filesystem::path keyFile,
                       crypto::PublicIdentity identity)
    : db_(std::move(db)), keyFile_(std::move(keyFile)), identity_(std::move(identity))
{
}

Signature DeviceKeys::sign(std::string_view message) const
{
    crypto::ensureSodium();
    const auto stored = store::IdentityRepository(*db_).find(identity_.libraryUuid);
    if (!stored)
        throw CoreError("No identity for library " + identity_.libraryUuid);
    const auto unlocked = crypto::IdentityVault(keyFile_).unlock(*stored);
    Signature signature{};
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         unlocked.ed25519Secret.data());
    return signature;
}

bool DeviceKeys::verify(std::span<const std::uint8_t> key, std::string_view message,
                        std::span<const std::uint8_t> signature)
{
    crypto::ensureSodium();
    if (key.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(signature.data(),
                                       reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), key.data()) == 0;
}

} // namespace vellumora::core::devices
