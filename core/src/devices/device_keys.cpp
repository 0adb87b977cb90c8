/*
 * Signs, verifies and encrypts what two installations send each other, with libsodium's Ed25519
 * signatures and X25519 boxes. A DeviceKeys holds public keys and the means to reach the secret
 * ones: unlock() reads the stored identity, opens it with the key file and hands back an
 * UnlockedDeviceKeys, which does the work that needs a secret. Verifying and anonymous sealing
 * need none, so they run without an unlock. A key of the wrong size throws when sealing, while
 * verifying and opening report bad input through their result.
 */
#include "core/devices/device_keys.h"

#include "core/base/core_error.h"
#include "core/crypto/identity_vault.h"
#include "core/crypto/sodium_support.h"
#include "core/store/library/identity_repository.h"

#include <sodium.h>

namespace vellumora::core::devices {

namespace {

// libsodium takes the secret key as a bare pointer, so `secret` must hold a full Ed25519 secret
// key. The signature written is 64 bytes, exactly the size of Signature, which is why its length
// is not asked for.
Signature signWith(const crypto::SecretBytes& secret, std::string_view message)
{
    Signature signature{};
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secret.data());
    return signature;
}

} // namespace

DeviceKeys::DeviceKeys(std::shared_ptr<store::Database> db, std::filesystem::path keyFile,
                       crypto::PublicIdentity identity)
    : db_(std::move(db)), keyFile_(std::move(keyFile)), identity_(std::move(identity))
{
}

UnlockedDeviceKeys DeviceKeys::unlock() const
{
    // The methods of UnlockedDeviceKeys use libsodium without initialising it themselves; they
    // rely on this call having run before their object was made.
    crypto::ensureSodium();
    const auto stored = store::IdentityRepository(*db_).find(identity_.libraryUuid);
    if (!stored)
        throw CoreError("No identity for library " + identity_.libraryUuid);
    return UnlockedDeviceKeys(identity_, crypto::IdentityVault(keyFile_).unlock(*stored));
}

Signature DeviceKeys::sign(std::string_view message) const
{
    // The unlocked keys are a temporary that lasts until the end of this statement. Each call
    // reads the database and opens the secrets again, so several operations in a row are better
    // done on one unlock() result.
    return unlock().sign(message);
}

bool DeviceKeys::verify(std::span<const std::uint8_t> key, std::string_view message,
                        std::span<const std::uint8_t> signature)
{
    crypto::ensureSodium();
    // The libsodium call below gets pointers without lengths for both, and would read past a
    // shorter span.
    if (key.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(signature.data(),
                                       reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), key.data()) == 0;
}

std::string DeviceKeys::sealAnonymously(std::span<const std::uint8_t> x25519,
                                        std::string_view plain)
{
    crypto::ensureSodium();
    if (x25519.size() != crypto_box_PUBLICKEYBYTES)
        throw CoreError("The agreement key is not an X25519 public key");
    // A sealed box is 48 bytes longer than its text: a one-time public key of 32 and a tag of 16.
    // A plain text of 100 bytes gives 148.
    std::string sealed(crypto_box_SEALBYTES + plain.size(), '\0');
    if (crypto_box_seal(reinterpret_cast<unsigned char*>(sealed.data()),
                        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                        x25519.data()) != 0)
        throw CoreError("The body could not be sealed for this key");
    return sealed;
}

Signature UnlockedDeviceKeys::sign(std::string_view message) const
{
    return signWith(secrets_.ed25519Secret, message);
}

std::string UnlockedDeviceKeys::seal(std::span<const std::uint8_t> peerX25519,
                                     std::string_view plain) const
{
    if (peerX25519.size() != crypto_box_PUBLICKEYBYTES)
        throw CoreError("The device's agreement key is not an X25519 public key");
    // Laid out as nonce (24 bytes), tag (16), then the encrypted text: 100 plain bytes become 140.
    // open() relies on the same order.
    std::string sealed(crypto_box_NONCEBYTES + crypto_box_MACBYTES + plain.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    // The nonce must be new for each body, as repeating one under the same pair of keys breaks
    // crypto_box. It is no secret, and the receiver needs it to open the box.
    randombytes_buf(out, crypto_box_NONCEBYTES);
    if (crypto_box_easy(out + crypto_box_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), out,
                        peerX25519.data(), secrets_.x25519Secret.data()) != 0)
        throw CoreError("The body could not be sealed for the device");
    return sealed;
}

std::optional<std::string> UnlockedDeviceKeys::open(std::span<const std::uint8_t> peerX25519,
                                                    std::string_view sealed) const
{
    // The least a body can be is 40 bytes. Checking this first keeps the subtraction below from
    // wrapping around; a body of exactly 40 opens to an empty string, which differs from the
    // nullopt of a failure.
    constexpr std::size_t kOverhead = crypto_box_NONCEBYTES + crypto_box_MACBYTES;
    if (peerX25519.size() != crypto_box_PUBLICKEYBYTES || sealed.size() < kOverhead)
        return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string plain(sealed.size() - kOverhead, '\0');
    // The box starts after the nonce and still includes its tag, so only the nonce is taken off
    // the length. A tag that does not match makes the call fail, and the buffer is dropped.
    if (crypto_box_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                             in + crypto_box_NONCEBYTES, sealed.size() - crypto_box_NONCEBYTES, in,
                             peerX25519.data(), secrets_.x25519Secret.data()) != 0)
        return std::nullopt;
    return plain;
}

std::optional<std::string> UnlockedDeviceKeys::openAnonymous(std::string_view sealed) const
{
    if (sealed.size() < crypto_box_SEALBYTES)
        return std::nullopt;
    std::string plain(sealed.size() - crypto_box_SEALBYTES, '\0');
    // Opening takes our public key too, because the box's nonce is derived from both public keys.
    // Success proves nothing about who sealed the body.
    if (crypto_box_seal_open(reinterpret_cast<unsigned char*>(plain.data()),
                             reinterpret_cast<const unsigned char*>(sealed.data()), sealed.size(),
                             identity_.x25519.data(), secrets_.x25519Secret.data()) != 0)
        return std::nullopt;
    return plain;
}

} // namespace vellumora::core::devices
