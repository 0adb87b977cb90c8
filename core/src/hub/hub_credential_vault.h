#pragma once

#include "core/hub/secret_text.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::hub {

// Keeps the hub credentials (write token, recovery code) encrypted at rest, the way the identity's
// secret keys are kept: 32 random bytes in a key file of their own beside the database, readable
// by the user only, and XChaCha20-Poly1305 with the credential's context (hub address, node id,
// kind) as associated data, so a sealed value cannot be moved to another node or hub. A copy of
// the database without the key file reveals no credential.
class HubCredentialVault
{
public:
    explicit HubCredentialVault(std::filesystem::path keyFile) : keyFile_(std::move(keyFile)) {}

    // nonce || ciphertext. Creates the key file when it is missing or unusable (nothing sealed
    // under an unusable key can be opened anyway).
    std::vector<std::uint8_t> seal(const SecretText& plain, const std::string& context) const;
    // Nothing when the key file is missing or wrong, or the value was altered or moved.
    std::optional<SecretText> open(const std::vector<std::uint8_t>& sealed,
                                   const std::string& context) const;

private:
    std::filesystem::path keyFile_;
};

} // namespace vellumora::core::hub
