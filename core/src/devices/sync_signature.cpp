#include "core/devices/sync_signature.h"

#include "core/crypto/sha256.h"
#include "core/crypto/sodium_support.h"

#include <sodium.h>

#include <charconv>
#include <chrono>

namespace vellumora::core::devices {

namespace {

std::string hex(std::span<const std::uint8_t> bytes)
{
    return crypto::toHex(bytes.data(), bytes.size());
}

std::string requestMessage(std::string_view context, std::string_view method, std::string_view path,
                           std::span<const std::uint8_t> receiverKey, std::string_view timestamp,
                           std::string_view nonce, std::string_view body)
{
    std::string message(context);
    message.append("-request-v1\n");
    message.append(method).append("\n").append(path).append("\n");
    message.append(hex(receiverKey)).append("\n");
    message.append(timestamp).append("\n").append(nonce).append("\n");
    message.append(crypto::Sha256::hexOf(body));
    return message;
}

std::string responseMessage(std::string_view context, std::string_view requestSignature, int status,
                            std::string_view timestamp, std::string_view body)
{
    std::string message(context);
    message.append("-response-v1\n");
    message.append(requestSignature).append("\n").append(std::to_string(status)).append("\n");
    message.append(timestamp).append("\n").append(crypto::Sha256::hexOf(body));
    return message;
}

bool verifyHex(std::span<const std::uint8_t> key, const std::string& message,
               std::string_view signatureHex)
{
    const auto signature = crypto::fromHex(signatureHex, crypto_sign_BYTES);
    return signature && DeviceKeys::verify(key, message, *signature);
}

} // namespace

SignedRequestHeaders SyncSignature::signRequest(const MessageSigner& keys, std::string_view method,
                                                std::string_view path,
                                                std::span<const std::uint8_t> receiverKey,
                                                std::string_view body, std::int64_t now,
                                                std::string_view context)
{
    crypto::ensureSodium();
    std::array<std::uint8_t, 16> nonce{};
    randombytes_buf(nonce.data(), nonce.size());
    SignedRequestHeaders headers;
    headers.device = hex(keys.ed25519());
    headers.timestamp = std::to_string(now);
    headers.nonce = hex(nonce);
    const auto signature = keys.sign(
        requestMessage(context, method, path, receiverKey, headers.timestamp, headers.nonce, body));
    headers.signature = hex(signature);
    return headers;
}

bool SyncSignature::verifyRequest(std::span<const std::uint8_t> callerKey,
                                  std::span<const std::uint8_t> receiverKey,
                                  std::string_view method, std::string_view path,
                                  const SignedRequestHeaders& headers, std::string_view body,
                                  std::string_view context)
{
    if (headers.nonce.size() != 32)
        return false;
    return verifyHex(
        callerKey,
        requestMessage(context, method, path, receiverKey, headers.timestamp, headers.nonce, body),
        headers.signature);
}

std::string SyncSignature::signResponse(const MessageSigner& keys,
                                        std::string_view requestSignature, int status,
                                        std::string_view timestamp, std::string_view body,
                                        std::string_view context)
{
    return hex(keys.sign(responseMessage(context, requestSignature, status, timestamp, body)));
}

bool SyncSignature::verifyResponse(std::span<const std::uint8_t> deviceKey,
                                   std::string_view requestSignature, int status,
                                   std::string_view timestamp, std::string_view body,
                                   std::string_view signatureHex, std::string_view context)
{
    return verifyHex(deviceKey, responseMessage(context, requestSignature, status, timestamp, body),
                     signatureHex);
}

std::optional<std::int64_t> SyncSignature::parseTimestamp(std::string_view text)
{
    std::int64_t value = 0;
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

bool SyncSignature::isFresh(std::int64_t timestamp, std::int64_t now)
{
    const auto skew = timestamp > now ? timestamp - now : now - timestamp;
    return skew <= kMaxClockSkewSeconds;
}

std::int64_t SyncSignature::unixNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace vellumora::core::devices
