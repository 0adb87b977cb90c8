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

// What came of a code sent to the offers.
struct PairingRedemption
{
    // Set when the code was that of an open offer.
    std::optional<PairingRedeemed> device;
    // No offer was open to take it, and one that would be stopped taking codes after too many
    // wrong ones.
    bool stoppedByGuesses = false;
};

// Where an offer stands, as its offering screen shows it.
enum class PairingOfferState { open, used, expired, guessed };

// Pairing offers: a six-digit code that another installation sends back to link itself.
//
// Six digits are quickly guessed. Each source that sends wrong codes is slowed down
// (devices/pairing_attempts.h), but many sources are one stranger too: each offer takes at most
// kMaxWrongCodes wrong codes in all, whoever sends them, and then stops taking codes (the right
// one included), so that the chance of a hit stays below kMaxWrongCodes in a million. Its
// offering screen then says that someone is guessing, and the user makes a new offer. An offer
// also ends after kLifetimeSeconds and after its first use. Only a salted hash of the code is
// stored, and codes are compared by their hashes in constant time.
class PairingOffers
{
public:
    static constexpr std::size_t kCodeLength = 6;
    static constexpr std::int64_t kLifetimeSeconds = 300;
    static constexpr int kMaxWrongCodes = 20;

    explicit PairingOffers(store::Database& db) : db_(db) {}

    PairingOfferMade create(const std::string& deviceName, const std::string& libraryUuid,
                            std::int64_t now, PairingPurpose purpose = PairingPurpose::link);

    // Links the device that sent `code`, unconfirmed and waiting for the nonce of which it sent
    // `commitment`, when the code is that of an open offer, and uses the offer up. Any other code
    // counts as a wrong one against every open offer. The check and the count are one
    // transaction, so codes sent at once are counted one by one. Keys and the commitment must be
    // 32 bytes each.
    PairingRedemption redeem(std::string_view code, const std::string& deviceName,
                             std::span<const std::uint8_t> ed25519,
                             std::span<const std::uint8_t> x25519,
                             std::span<const std::uint8_t> commitment, std::int64_t now);

    // The state of the newest offer whose code is `code`; none when no offer has it.
    std::optional<PairingOfferState> state(std::string_view code, std::int64_t now) const;

private:
    store::Database& db_;
};

} // namespace vellumora::core::devices
