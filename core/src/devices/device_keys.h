#pragma once

#include "core/crypto/identity_service.h"
#include "core/store/database.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vellumora::core::devices {

using Signature = std::array<std::uint8_t, 64>;

// What signs the exchanges between installations: an Ed25519 public key and signatures with its
// secret half.
class MessageSigner
{
public:
    virtual ~MessageSigner() = default;
    virtual std::span<const std::uint8_t> ed25519() const = 0;
    virtual Signature sign(std::string_view message) const = 0;
};

class UnlockedDeviceKeys;

// This installation's identity as device sync uses it: the public keys it shows to linked
// devices, and signatures with its Ed25519 secret key. The secret keys stay sealed in the
// database; they are opened for each signature (or each exchange, through unlock()) and wiped
// right after.
class DeviceKeys : public MessageSigner
{
public:
    DeviceKeys(std::shared_ptr<store::Database> db, std::filesystem::path keyFile,
               crypto::PublicIdentity identity);

    const crypto::PublicIdentity& identity() const { return identity_; }
    // The file of the key that seals the identities' secret keys.
    const std::filesystem::path& keyFile() const { return keyFile_; }
    std::span<const std::uint8_t> ed25519() const override { return identity_.ed25519; }
    std::span<const std::uint8_t> x25519() const { return identity_.x25519; }

    Signature sign(std::string_view message) const override;
    // The secret keys, open for one exchange.
    UnlockedDeviceKeys unlock() const;

    // True when `signature` is `key`'s signature of `message`; false for a key or signature of
    // the wrong size.
    static bool verify(std::span<const std::uint8_t> key, std::string_view message,
                       std::span<const std::uint8_t> signature);
    // `plain` sealed for the holder of `x25519` alone, from no one in particular
    // (crypto_box_seal): for a first message, before the two sides know each other. Throws
    // CoreError for a key of the wrong size.
    static std::string sealAnonymously(std::span<const std::uint8_t> x25519,
                                       std::string_view plain);

private:
    std::shared_ptr<store::Database> db_;
    std::filesystem::path keyFile_;
    crypto::PublicIdentity identity_;
};

// The identity's secret keys while one exchange with a linked device runs: it signs, and seals
// and opens bodies between our X25519 key and the device's (crypto_box: a random 24-byte nonce
// followed by the box). The secrets live in guarded memory and are wiped when this goes away.
class UnlockedDeviceKeys : public MessageSigner
{
public:
    std::span<const std::uint8_t> ed25519() const override { return identity_.ed25519; }
    Signature sign(std::string_view message) const override;

    // `plain` sealed for the holder of `peerX25519`. Throws CoreError for a key of the wrong size.
    std::string seal(std::span<const std::uint8_t> peerX25519, std::string_view plain) const;
    // The plain text of a body `peerX25519`'s holder sealed for us; none when it was sealed by
    // another key, for another key, altered or is no sealed body at all.
    std::optional<std::string> open(std::span<const std::uint8_t> peerX25519,
                                    std::string_view sealed) const;
    // The plain text of a body sealed anonymously for our X25519 key (sealAnonymously); none
    // for anything else.
    std::optional<std::string> openAnonymous(std::string_view sealed) const;

private:
    friend class DeviceKeys;
    UnlockedDeviceKeys(const crypto::PublicIdentity& identity, crypto::UnlockedIdentity secrets)
        : identity_(identity), secrets_(std::move(secrets))
    {
    }

    crypto::PublicIdentity identity_;
    crypto::UnlockedIdentity secrets_;
};

} // namespace vellumora::core::devices
