#pragma once

#include "core/crypto/identity_service.h"
#include "core/store/database.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vellumora::core::devices {

using Signature = std::array<std::uint8_t, 64>;

// This installation's identity as device sync uses it: the public keys it shows to linked
// devices, and signatures with its Ed25519 secret key. The secret key stays sealed in the
// database; it is opened for each signature and wiped right after.
class DeviceKeys
{
public:
    DeviceKeys(std::shared_ptr<store::Database> db, std::filesystem::path keyFile,
               crypto::PublicIdentity identity);

    const crypto::PublicIdentity& identity() const { return identity_; }
    std::span<const std::uint8_t> ed25519() const { return identity_.ed25519; }
    std::span<const std::uint8_t> x25519() const { return identity_.x25519; }

    Signature sign(std::string_view message) const;
    // True when `signature` is `key`'s signature of `message`; false for a key or signature of
    // the wrong size.
    static bool verify(std::span<const std::uint8_t> key, std::string_view message,
                       std::span<const std::uint8_t> signature);

private:
    std::shared_ptr<store::Database> db_;
    std::filesystem::path keyFile_;
    crypto::PublicIdentity identity_;
};

} // namespace vellumora::core::devices
