#include "core/crypto/message_signature.h"

#include "core/crypto/sodium_support.h"

#include <sodium.h>

namespace vellumora::core::crypto {

namespace {

// The same members sorted by name, whatever order the message kept them in.
nlohmann::json canonical(const nlohmann::ordered_json& message)
{
    return nlohmann::json::parse(message.dump());
}

} // namespace

std::string MessageSignature::signingText(std::string_view context, const nlohmann::json& message)
{
    nlohmann::json rest = message;
    if (rest.is_object())
        rest.erase(kMember);
    std::string text(context);
    text.push_back('\n');
    text += rest.dump();
    return text;
}

nlohmann::json MessageSignature::sign(nlohmann::json message, std::string_view context,
                                      const SignText& signer)
{
    if (!message.is_object())
        throw nlohmann::json::type_error::create(302, "only a JSON object can be signed", nullptr);
    const auto signature = signer(signingText(context, message));
    message[kMember] = toHex(signature.data(), signature.size());
    return message;
}

nlohmann::ordered_json MessageSignature::sign(const nlohmann::ordered_json& message,
                                              std::string_view context, const SignText& signer)
{
    nlohmann::ordered_json signedMessage = message;
    signedMessage[kMember] = sign(canonical(message), context, signer)[kMember];
    return signedMessage;
}

bool MessageSignature::verify(const nlohmann::json& message, std::string_view context,
                              std::span<const std::uint8_t> ed25519)
{
    ensureSodium();
    if (!message.is_object() || ed25519.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    const auto member = message.find(kMember);
    if (member == message.end() || !member->is_string())
        return false;
    const auto signature = fromHex(member->get_ref<const std::string&>(), crypto_sign_BYTES);
    if (!signature)
        return false;
    std::string text;
    try {
        text = signingText(context, message);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    return crypto_sign_verify_detached(signature->data(),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       text.size(), ed25519.data()) == 0;
}

bool MessageSignature::verify(const nlohmann::ordered_json& message, std::string_view context,
                              std::span<const std::uint8_t> ed25519)
{
    try {
        return verify(canonical(message), context, ed25519);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

} // namespace vellumora::core::crypto
