#pragma once

#include "core/store/database.h"
#include "protocol/records/device_records.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vellumora::core::devices {

// The installations linked with this one, known by their Ed25519 signing keys.
class LinkedDeviceRepository
{
public:
    static constexpr std::size_t kKeySize = 32;

    explicit LinkedDeviceRepository(store::Database& db) : db_(db) {}

    // In pairing order.
    std::vector<protocol::CoreLinkedDevice> list() const;
    std::optional<protocol::CoreLinkedDevice> find(std::int32_t id) const;
    std::optional<protocol::CoreLinkedDevice>
    findByKey(std::span<const std::uint8_t> ed25519) const;

    // Links a device, or renames and re-keys (X25519) the one that already has this signing key,
    // keeping what was synced with it. Answers its id. Keys must be 32 bytes each.
    std::int32_t link(const std::string& name, std::span<const std::uint8_t> ed25519,
                      std::span<const std::uint8_t> x25519);
    // The same inside a caller's write transaction.
    static std::int32_t link(SQLite::Database& connection, const std::string& name,
                             std::span<const std::uint8_t> ed25519,
                             std::span<const std::uint8_t> x25519);

    // False when there was no such device. Its queued operations go with it; operations already
    // received from it stay for review.
    bool remove(std::int32_t id);

    // A sync with the device succeeded through `address` (when one is known) or failed.
    void recordSuccess(std::int32_t id, const std::optional<std::string>& address);
    void recordFailure(std::int32_t id, const std::string& error);
    // The device reached us with a valid signature.
    static void touch(SQLite::Database& connection, std::int32_t id);

private:
    store::Database& db_;
};

} // namespace vellumora::core::devices
