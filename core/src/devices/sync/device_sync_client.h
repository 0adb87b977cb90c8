#pragma once

#include "core/base/core_error.h"
#include "core/devices/local_installation.h"
#include "protocol/records/device_records.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::devices {

// A sync that could not run, with the HTTP status the local API answers for it.
class DeviceSyncError : public CoreError
{
public:
    DeviceSyncError(int status, const std::string& message) : CoreError(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

struct DeviceSyncTimeouts
{
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds read{10000};
    // One exchange's whole answer, however it trickles in.
    std::chrono::milliseconds exchange{20000};
    // A sync stops starting new batches after this long, so the application's request (30 s)
    // gets its answer; the next sync goes on where this one stopped.
    std::chrono::milliseconds budget{20000};
};

// One sync with a linked device, started by this installation: "push" sends the operations
// queued for the device, "pull" fetches the device's operations for us into the review queue,
// "both" does one then the other. Bodies travel sealed between our X25519 key and the device's,
// every request is signed with our key and every answer must be signed by the key the device was
// linked with (devices/sync_signature.h), so an address taken from the local network is only
// trusted once the device behind it proved who it is, in an empty first exchange. The addresses
// given are tried in order, then the one the device last proved itself at; the first that proves
// itself is used, and kept for the next sync. Only confirmed devices are synced with.
class DeviceSyncClient
{
public:
    explicit DeviceSyncClient(LocalInstallation installation, DeviceSyncTimeouts timeouts = {})
        : installation_(std::move(installation)), timeouts_(timeouts)
    {
    }

    // Counts of this sync; the pending count is everything waiting for review here. Throws
    // DeviceSyncError.
    protocol::CoreSyncResult sync(std::int32_t deviceId, const std::string& direction,
                                  const std::vector<std::string>& peerUrls);
    protocol::CoreSyncResult sync(std::int32_t deviceId, const std::string& direction,
                                  const std::optional<std::string>& peerUrl)
    {
        return sync(deviceId, direction,
                    peerUrl ? std::vector<std::string>{*peerUrl} : std::vector<std::string>{});
    }

    // The confirmed linked device `deviceId`, for an exchange this installation starts. Throws
    // DeviceSyncError: 404 for no such device, 409 for one not confirmed or without our identity.
    static protocol::CoreLinkedDevice confirmedDevice(const LocalInstallation& installation,
                                                      std::int32_t deviceId);
    // Where to reach `device`, in order: the addresses given, then the one it last proved itself
    // at. Throws DeviceSyncError 400 for an address that is not usable, or none at all.
    static std::vector<std::string> addressesFor(const protocol::CoreLinkedDevice& device,
                                                 const std::vector<std::string>& peerUrls);

    // "http://host:port" (or https) without anything after it; an IPv6 host given without
    // brackets gets them. None for anything else.
    static std::optional<std::string> baseUrl(const std::string& url);

private:
    using Json = nlohmann::ordered_json;

    Json exchange(const protocol::CoreLinkedDevice& device, const std::string& base,
                  const Json& body) const;

    LocalInstallation installation_;
    DeviceSyncTimeouts timeouts_;
};

} // namespace vellumora::core::devices
