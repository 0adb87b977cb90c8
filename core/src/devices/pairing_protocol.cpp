/*
 * Converts the binary fields of pairing messages to and from hexadecimal text, and extracts a
 * readable reason from a refused request.
 */
#include "core/devices/pairing_protocol.h"

#include "core/crypto/sodium_support.h"

namespace vellumora::core::devices {

std::string PairingProtocol::hex(std::span<const std::uint8_t> bytes)
{
    return crypto::toHex(bytes.data(), bytes.size());
}

std::optional<std::vector<std::uint8_t>>
PairingProtocol::hexMember(const nlohmann::ordered_json& payload, const char* name,
                           std::size_t size)
{
    // The member must be known to exist before it is read: operator[] on a const object does not
    // allow a missing key.
    if (!payload.is_object() || !payload.contains(name) || !payload[name].is_string())
        return std::nullopt;
    return crypto::fromHex(payload[name].get_ref<const std::string&>(), size);
}

std::string refusalReason(const std::string& body)
{
    // With exceptions off, a body that is not JSON parses to a discarded value, which is no
    // object, so its first 200 bytes are returned.
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_object() && json.contains("error") && json["error"].is_string())
        return json["error"].get<std::string>();
    return body.substr(0, 200);
}

} // namespace vellumora::core::devices
