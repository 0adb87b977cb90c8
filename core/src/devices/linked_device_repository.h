#pragma once

#include "core/devices/pairing_purpose.h"
#include "core/store/database.h"
#include "protocol/records/device_records.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vellumora::core::devices {

// The installations linked with this one, known by their Ed25519 signing keys.
//
// Every device is linked unconfirmed: it is listed, but no sync runs with it until the user
// confirmed the check code of its pairing, and it is gone (as if never linked) once
// kUnconfirmedSeconds have passed. A device without a check code (its pairing has not settled
// one) cannot be confirmed. Reads leave expired devices out; writes drop them.
//
// A device paired for a copy of the library (PairingPurpose::clone) is kept apart: reads of
// linked devices never see it, nothing is queued for it, and it goes away when its time is up,
// confirmed or not.
class LinkedDeviceRepository
{
public:
    static constexpr std::size_t kKeySize = 32;
    static constexpr std::int64_t kUnconfirmedSeconds = 600;

    // What the offering side keeps of a pairing until the joining device revealed its nonce.
    struct PendingPairing
    {
        std::int32_t deviceId = 0;
        std::vector<std::uint8_t> ed25519;
        std::vector<std::uint8_t> x25519;
        std::vector<std::uint8_t> commitment;
        std::vector<std::uint8_t> nonce; // ours
    };

    enum class Confirmation { confirmed, notFound, noCheckCode };

    explicit LinkedDeviceRepository(store::Database& db) : db_(db) {}

    // In pairing order. `now` is Unix seconds (the clock by default).
    std::vector<protocol::CoreLinkedDevice>
    list(std::optional<std::int64_t> now = {}, PairingPurpose purpose = PairingPurpose::link) const;
    std::optional<protocol::CoreLinkedDevice>
    find(std::int32_t id, std::optional<std::int64_t> now = {},
         PairingPurpose purpose = PairingPurpose::link) const;
    // The keys are compared in constant time.
    std::optional<protocol::CoreLinkedDevice>
    findByKey(std::span<const std::uint8_t> ed25519, std::optional<std::int64_t> now = {},
              PairingPurpose purpose = PairingPurpose::link) const;

    // Links a device unconfirmed with the check code of its pairing (none: it can never be
    // confirmed), or renames, re-keys (X25519) and puts back unconfirmed the one that already has
    // this signing key, keeping what was synced with it. Answers its id. Keys must be 32 bytes
    // each.
    std::int32_t link(const std::string& name, std::span<const std::uint8_t> ed25519,
                      std::span<const std::uint8_t> x25519,
                      const std::optional<std::string>& checkCode = {},
                      PairingPurpose purpose = PairingPurpose::link);
    // The same inside a caller's write transaction.
    static std::int32_t link(SQLite::Database& connection, const std::string& name,
                             std::span<const std::uint8_t> ed25519,
                             std::span<const std::uint8_t> x25519,
                             const std::optional<std::string>& checkCode = {},
                             PairingPurpose purpose = PairingPurpose::link);

    // The offering side of a pairing: the device waits for its nonce, of which it sent
    // `commitment`; `nonce` is the one we answered.
    static void awaitReveal(SQLite::Database& connection, std::int32_t id,
                            std::span<const std::uint8_t> commitment,
                            std::span<const std::uint8_t> nonce);
    // The live unconfirmed device with this signing key whose nonce is awaited.
    static std::optional<PendingPairing> pendingPairing(SQLite::Database& connection,
                                                        std::span<const std::uint8_t> ed25519);
    // The pairing settled `checkCode`: the nonces are dropped.
    static void settle(SQLite::Database& connection, std::int32_t id, const std::string& checkCode);

    // The user confirmed the device's check code (a device of either purpose). notFound when
    // there is no such device (or it expired); confirmed also for one confirmed already.
    Confirmation confirm(std::int32_t id, std::optional<std::int64_t> now = {});
    // Drops the unconfirmed devices whose time is up; answers how many.
    std::size_t dropExpired(std::optional<std::int64_t> now = {});

    // False when there was no such device (of either purpose). Its queued operations go with it;
    // operations already received from it stay for review.
    bool remove(std::int32_t id);
    static bool remove(SQLite::Database& connection, std::int32_t id);

    // The device proved its key at `address` (its pairing answered there).
    void setProvenAddress(std::int32_t id, const std::string& address);
    // A sync with the device succeeded through `address` (when one is known) or failed.
    void recordSuccess(std::int32_t id, const std::optional<std::string>& address);
    void recordFailure(std::int32_t id, const std::string& error);
    // The device reached us with a valid signature.
    static void touch(SQLite::Database& connection, std::int32_t id);

private:
    store::Database& db_;
};

} // namespace vellumora::core::devices
