#pragma once

#include "core/devices/pairing_purpose.h"
#include "core/store/database.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora::core::devices {

struct PairingOfferMade
{
    std::string code;
    std::int64_t expiresAt = 0; // Unix seconds
};

// The device that used an offer, now linked unconfirmed and waiting to reveal its nonce.
struct PairingRedeemed
{
    std::int32_t deviceId = 0;
    std::string offerDeviceName;
    std::string libraryUuid;
    PairingPurpose purpose = PairingPurpose::link;
    // The nonce this side answers, fresh for this pairing.
    std::vector<std::uint8_t> nonce;
};

// Pairing offers: a six-digit code that another installation sends back to link itself.
//
// Six digits are quickly guessed, so whoever sends wrong codes is slowed down
// (devices/pairing_attempts.h, per source address and joining key), never the offer: a stranger's
// wrong codes cannot void it for the genuine joiner. An offer ends after kLifetimeSeconds and
// after its first use. Only a salted hash of the code is stored, and codes are compared by their
// hashes in constant time.
class PairingOffers
{
public:
    static constexpr std::size_t kCodeLength = 6;
    static constexpr std::int64_t kLifetimeSeconds = 300;

    explicit PairingOffers(store::Database& db) : db_(db) {}

    PairingOfferMade create(const std::string& deviceName, const std::string& libraryUuid,
                            std::int64_t now, PairingPurpose purpose = PairingPurpose::link);

    // Links the device that sent `code`, unconfirmed and waiting for the nonce of which it sent
    // `commitment`, when the code is that of a live offer, and uses the offer up, in one
    // transaction. Any other code answers none and changes nothing. Keys and the commitment must be
    // 32 bytes each.
    std::optional<PairingRedeemed> redeem(std::string_view code, const std::string& deviceName,
                                          std::span<const std::uint8_t> ed25519,
                                          std::span<const std::uint8_t> x25519,
                                          std::span<const std::uint8_t> commitment,
                                          std::int64_t now);

private:
    store::Database& db_;
};

} // namespace vellumora::core::devices
