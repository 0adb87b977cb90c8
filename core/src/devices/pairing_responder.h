#pragma once

#include "core/devices/local_installation.h"

#include <nlohmann/json.hpp>

#include <cstdint>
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
    };

    // The installation must have its keys.
    explicit PairingResponder(const LocalInstallation& installation)
        : installation_(installation), keys_(installation.requireKeys())
    {
    }

    Answer hello() const;
    // `sealed`: the request's body as it came.
    Answer accept(std::string_view sealed, std::int64_t now) const;
    Answer reveal(std::string_view body) const;

private:
    const LocalInstallation& installation_;
    const DeviceKeys& keys_;
};

} // namespace vellumora::core::devices
