#pragma once

#include "core/base/core_error.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora::core::devices {

// How two installations pair, on the offering one's device listener. Every step is a signed
// message (crypto/signed_message.h, context kContext) from the sender's Ed25519 identity key, and
// names the key it is meant for, so a step cannot be replayed to another installation:
//
//   GET  kHelloPath   → {"ed25519_public_key", "x25519_public_key"} (lists of 32 byte values):
//                        the keys to seal the next step for. A public key proves nothing; what
//                        answers here with keys of its own shows up in the check code.
//   POST kAcceptPath  the joining side's "pair_accept", sealed for the X25519 key of the hello
//                     (nothing of it, the code included, crosses in clear), payload
//                       {"code", "device_name", "ed25519_public_key", "x25519_public_key",
//                        "offerer_ed25519_public_key", "nonce_commitment"}
//                     with the commitment to a fresh nonce (base/pairing_check_code.h).
//                     → {"offerer_ed25519", "offerer_x25519", "answer": "pair_nonce"} with the
//                       payload {"joiner_ed25519_public_key", "nonce_commitment", "nonce",
//                       "device_name", "purpose"}: the offering side's fresh nonce, the name of
//                       its offer and what the offer is for ("link" or "clone").
//                     403 for any code that is not that of a live offer (wrong, expired, used or
//                     void: one answer for all), 400 for a request that is not sealed for us or
//                     not signed by the key it carries.
//   POST kRevealPath  the joining side's "pair_reveal" in clear, payload
//                       {"offerer_ed25519_public_key", "nonce_commitment", "offerer_nonce",
//                        "nonce"}
//                     → "pair_revealed" {"joiner_ed25519_public_key"} once the nonce matches
//                       the commitment; 403 (and the device is gone) when it does not, 409 when
//                       no pairing waits for this device.
//
// Both sides then hold the check code of both keys and both nonces and link each other
// unconfirmed; the users compare the codes and confirm on each side. An offer serves one
// pairing, so whatever sits in between has one chance in 10^6 per offer the user makes to get
// both screens to show the same code; an offer lives 300 s and ends after 5 wrong codes.
struct PairingProtocol
{
    static constexpr std::string_view kContext = "vellumora-pairing-v1";
    static constexpr const char* kAcceptType = "pair_accept";
    static constexpr const char* kNonceType = "pair_nonce";
    static constexpr const char* kRevealType = "pair_reveal";
    static constexpr const char* kRevealedType = "pair_revealed";
    static constexpr const char* kHelloPath = "/api/devices/pair/hello";
    static constexpr const char* kAcceptPath = "/api/devices/pair/accept";
    static constexpr const char* kRevealPath = "/api/devices/pair/reveal";
    static constexpr const char* kSealedContentType = "application/octet-stream";

    // Lower-case hexadecimal of `bytes`.
    static std::string hex(std::span<const std::uint8_t> bytes);
    // Exactly `size` bytes from the hexadecimal text under `name`; none for anything else.
    static std::optional<std::vector<std::uint8_t>> hexMember(const nlohmann::ordered_json& payload,
                                                              const char* name, std::size_t size);
};

// The reason another installation gave when it refused a request: its "error" when the answer is
// {"error": text}, else the start of what it answered.
std::string refusalReason(const std::string& body);

// A pairing that could not be made, with the HTTP status the local API answers for it.
class PairingError : public CoreError
{
public:
    PairingError(int status, const std::string& message) : CoreError(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

} // namespace vellumora::core::devices
