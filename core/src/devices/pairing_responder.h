#pragma once

#include "core/devices/local_installation.h"
#include "core/devices/pairing_attempts.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellumora::core::devices {

// The offering side of a pairing (devices/pairing_protocol.h): the answers of the device
// listener's pairing routes for one installation.
class PairingResponder
{
public:
    struct Answer
    {
        int status = 200;
        nlohmann::ordered_json body;
        // Seconds the sender must wait before it tries again (a 429's Retry-After).
        std::optional<std::int64_t> retryAfter;
    };

    // The installation must have its keys.
    explicit PairingResponder(const LocalInstallation& installation)
        : installation_(installation), keys_(installation.requireKeys())
    {
    }

    Answer hello() const;
    // `sealed`: the request's body as it came, from `address`. Codes are counted in `attempts`
    // against that address's source, and a source that must wait is answered 429 before its code
    // is looked at (devices/pairing_attempts.h); wrong codes count against the open offers too,
    // and once none is open the answer is 410 (devices/pairing_offers.h).
    Answer accept(std::string_view sealed, std::int64_t now, PairingAttempts& attempts,
                  const std::string& address) const;
    Answer reveal(std::string_view body) const;

private:
    const LocalInstallation& installation_;
    const DeviceKeys& keys_;
};

} // namespace vellumora::core::devices
