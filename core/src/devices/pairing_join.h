#pragma once

#include "core/devices/local_installation.h"
#include "core/devices/pairing_purpose.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::devices {

// The offering installation as the joining one linked it: unconfirmed, with the check code the
// user compares with the one the other screen shows.
struct JoinedDevice
{
    std::int32_t id = 0;
    std::string name;
    std::string checkCode;
    std::vector<std::uint8_t> ed25519;
    std::vector<std::uint8_t> x25519;
    // What the offer was made for: a linked device, or a copy of the offering library.
    PairingPurpose purpose = PairingPurpose::link;
};

// The joining side of a pairing (devices/pairing_protocol.h): the typed code sent to the offering
// installation's listener, sealed and signed, our nonce revealed once its nonce is in, and the
// offering installation linked here unconfirmed with the check code of both keys and both
// nonces. Throws PairingError: 400 for an address that cannot be used, 403 when the offering
// side refused the code (its reason), 409 without an identity here, 502 when the offering side
// cannot be reached or answers anything but the protocol.
class PairingJoin
{
public:
    explicit PairingJoin(LocalInstallation installation,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10))
        : installation_(std::move(installation)), timeout_(timeout)
    {
    }

    // `name`: what to call the offering installation here; none takes the name of its offer.
    JoinedDevice join(const std::string& peerUrl, const std::string& code,
                      const std::string& deviceName, const std::optional<std::string>& name);

private:
    LocalInstallation installation_;
    std::chrono::milliseconds timeout_;
};

} // namespace vellumora::core::devices
