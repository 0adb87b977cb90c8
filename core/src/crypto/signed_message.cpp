#include "core/crypto/signed_message.h"

#include "core/crypto/sodium_support.h"

#include <sodium.h>

namespace vellumora::core::crypto {

namespace {

std::string signedText(std::string_view context, std::string_view type, std::string_view payload)
{
    std::string text;
    text.reserve(context.size() + type.size() + payload.size() + 2);
    text.append(context).append("\n").append(type).append("\n").append(payload);
    return text;
}

} // namespace

std::string SignedMessage::sign(std::string_view context, std::string_view type,
                                std::span<const std::uint8_t> ed25519, const Signer& signer,
                                const nlohmann::ordered_json& payload)
{
    const auto text = payload.dump();
    const auto signature = signer(signedText(context, type, text));
    return nlohmann::ordered_json{{"type", type},
                                  {"from", toHex(ed25519.data(), ed25519.size())},
                                  {"payload", text},
                                  {"signature", toHex(signature.data(), signature.size())}}
        .dump();
}

std::optional<SignedMessage::Opened>
SignedMessage::open(std::string_view context, std::string_view type, std::string_view body)
{
    const auto message = nlohmann::ordered_json::parse(body, nullptr, false);
    if (!message.is_object() || !message.contains("type") || !message["type"].is_string() ||
        message["type"].get<std::string>() != type)
        return std::nullopt;
    const auto text = [&](const char* key) {
        const auto it = message.find(key);
        return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto from = text("from");
    const auto payload = text("payload");
    const auto key = fromHex(from, crypto_sign_PUBLICKEYBYTES);
    const auto signature = fromHex(text("signature"), crypto_sign_BYTES);
    if (!key || !signature)
        return std::nullopt;
    ensureSodium();
    const auto signedBytes = signedText(context, type, payload);
    if (crypto_sign_verify_detached(signature->data(),
                                    reinterpret_cast<const unsigned char*>(signedBytes.data()),
                                    signedBytes.size(), key->data()) != 0)
        return std::nullopt;
    auto parsed = nlohmann::ordered_json::parse(payload, nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    return Opened{from, std::move(parsed)};
}

} // namespace vellumora::core::crypto
