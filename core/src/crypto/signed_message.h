#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vellumora::core::crypto {

// A message one installation hands another through a channel that proves nothing of its sender
// (a relay mailbox): the sender's Ed25519 key, the payload as JSON text and the key's signature of
//   context, "\n", type, "\n", payload
// as one JSON object {"type", "from": <key, hex>, "payload": <JSON text>, "signature": <hex>}.
// The context keeps a signature made for one exchange from being accepted by another. Opening
// checks the signature only: the receiver decides whether it knows the key, and for what.
class SignedMessage
{
public:
    using Signer = std::function<std::array<std::uint8_t, 64>(std::string_view message)>;

    struct Opened
    {
        std::string from; // the signer's Ed25519 key in hex, as the message gives it
        nlohmann::ordered_json payload;
    };

    static std::string sign(std::string_view context, std::string_view type,
                            std::span<const std::uint8_t> ed25519, const Signer& signer,
                            const nlohmann::ordered_json& payload);

    // The payload (a JSON object) of a message of `type` signed by the key it names; nothing for
    // anything else.
    static std::optional<Opened> open(std::string_view context, std::string_view type,
                                      std::string_view body);
};

} // namespace vellumora::core::crypto
