#pragma once

#include "core/devices/device_keys.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vellumora::core::devices {

// How linked devices prove who they are to each other on the device listener.
//
// A request carries four headers: the caller's Ed25519 key (X-Vellumora-Device, 64 lower-case
// hexadecimal digits), the time (X-Vellumora-Timestamp, Unix seconds), a random nonce
// (X-Vellumora-Nonce, 32 hexadecimal digits) and the signature (X-Vellumora-Signature, 128
// hexadecimal digits) of these lines joined by "\n":
//   "vellumora-device-request-v1", method, path, the receiving device's Ed25519 key in hex,
//   timestamp, nonce, the SHA-256 of the body in hex.
// The receiver accepts it only from a linked device's key, within kMaxClockSkewSeconds of its own
// clock, and only once (the caller's key and nonce are kept in the library's database for as long
// as the timestamp is acceptable, devices/replay_guard.h).
//
// The answer carries X-Vellumora-Timestamp and X-Vellumora-Signature over
//   "vellumora-device-response-v1", the request's signature in hex, the status code, timestamp,
//   the SHA-256 of the answer's body in hex,
// so the caller knows the answer comes from the device it meant to reach, whatever the address
// it used, and belongs to this request.
//
// Other exchanges between installations use the same scheme under a context of their own (the
// "vellumora-device" of the first lines above is the context), so that a signature made for one
// exchange is never accepted by another.
struct SignedRequestHeaders
{
    std::string device;
    std::string timestamp;
    std::string nonce;
    std::string signature;
};

class SyncSignature
{
public:
    static constexpr const char* kDeviceHeader = "X-Vellumora-Device";
    static constexpr const char* kTimestampHeader = "X-Vellumora-Timestamp";
    static constexpr const char* kNonceHeader = "X-Vellumora-Nonce";
    static constexpr const char* kSignatureHeader = "X-Vellumora-Signature";
    static constexpr std::int64_t kMaxClockSkewSeconds = 120;
    static constexpr std::string_view kDeviceContext = "vellumora-device";

    static SignedRequestHeaders signRequest(const MessageSigner& keys, std::string_view method,
                                            std::string_view path,
                                            std::span<const std::uint8_t> receiverKey,
                                            std::string_view body, std::int64_t now,
                                            std::string_view context = kDeviceContext);
    // Checks the signature only; the caller checks the key, the time and replays.
    static bool verifyRequest(std::span<const std::uint8_t> callerKey,
                              std::span<const std::uint8_t> receiverKey, std::string_view method,
                              std::string_view path, const SignedRequestHeaders& headers,
                              std::string_view body, std::string_view context = kDeviceContext);

    // The answer's X-Vellumora-Signature.
    static std::string signResponse(const MessageSigner& keys, std::string_view requestSignature,
                                    int status, std::string_view timestamp, std::string_view body,
                                    std::string_view context = kDeviceContext);
    static bool verifyResponse(std::span<const std::uint8_t> deviceKey,
                               std::string_view requestSignature, int status,
                               std::string_view timestamp, std::string_view body,
                               std::string_view signatureHex,
                               std::string_view context = kDeviceContext);

    // Unix seconds from a timestamp header; nullopt for anything but decimal digits.
    static std::optional<std::int64_t> parseTimestamp(std::string_view text);
    static bool isFresh(std::int64_t timestamp, std::int64_t now);
    static std::int64_t unixNow();
};

} // namespace vellumora::core::devices
