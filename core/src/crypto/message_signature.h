#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace vellumora::core::crypto {

using Ed25519Signature = std::array<std::uint8_t, 64>;
// Signs a text with an installation's Ed25519 secret key (devices::MessageSigner::sign).
using SignText = std::function<Ed25519Signature(std::string_view)>;

// JSON messages that one installation signs for another (pairing steps, loan messages): the
// message carries its signature in the member "signature" (128 lower-case hexadecimal digits),
// made over
//   context, "\n", the message without "signature" in canonical form
// (members sorted by name, no spaces, as nlohmann::json writes them). The context names the kind
// of message and its version ("vellumora-pairing-accept-v1"), so a signature made for one kind
// is never taken for another; members can be neither added, removed nor changed. Messages whose
// texts are not valid UTF-8 cannot be signed and never verify.
class MessageSignature
{
public:
    static constexpr const char* kMember = "signature";

    // The text that is signed; throws nlohmann::json::type_error for invalid UTF-8.
    static std::string signingText(std::string_view context, const nlohmann::json& message);

    // `message` (an object) with its "signature" set; one already there is replaced.
    static nlohmann::json sign(nlohmann::json message, std::string_view context,
                               const SignText& signer);
    static nlohmann::ordered_json sign(const nlohmann::ordered_json& message,
                                       std::string_view context, const SignText& signer);

    // True when "signature" is `ed25519`'s signature of the rest of `message` under `context`.
    // False for anything else: no object, no or a malformed signature, a key that is not 32
    // bytes.
    static bool verify(const nlohmann::json& message, std::string_view context,
                       std::span<const std::uint8_t> ed25519);
    static bool verify(const nlohmann::ordered_json& message, std::string_view context,
                       std::span<const std::uint8_t> ed25519);
};

} // namespace vellumora::core::crypto
