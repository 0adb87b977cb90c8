/*
 * Signs a payload as a message for one context and one type, then checks that opening it gives
 * back the sender and payload, and that altered or misdirected messages are refused. Key supplies
 * the public key named as the sender and, separately, the signing callback, so a test can pair one
 * sender's name with another's signature. The message is JSON text, which the tests parse, change
 * and dump again to forge variants.
 */
#include "core/crypto/signed_message.h"

#include "core/crypto/sodium_support.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <functional>

namespace {

using vellumora::core::crypto::SignedMessage;
using Json = nlohmann::ordered_json;

struct Key
{
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> pub{};
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret{};
    Key()
    {
        vellumora::core::crypto::ensureSodium();
        crypto_sign_keypair(pub.data(), secret.data());
    }
    SignedMessage::Signer signer() const
    {
        // The lambda reads secret through this, so the Key has to stay alive while the signer is
        // in use.
        return [this](std::string_view text) {
            std::array<std::uint8_t, 64> signature{};
            crypto_sign_detached(signature.data(), nullptr,
                                 reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                 secret.data());
            return signature;
        };
    }
};

TEST(SignedMessage, OpensOnlyWhatItsSenderSignedForThisExchange)
{
    const Key sender;
    const Key other;
    const Json payload{{"request_id", 7}, {"status", "accepted"}};
    const auto message = SignedMessage::sign("ctx-a", "loan", sender.pub, sender.signer(), payload);

    const auto opened = SignedMessage::open("ctx-a", "loan", message);
    ASSERT_TRUE(opened);
    // The sender comes back as the hex text of its public key, not as raw bytes.
    EXPECT_EQ(opened->from, vellumora::core::crypto::toHex(sender.pub.data(), sender.pub.size()));
    EXPECT_EQ(opened->payload, payload);

    // Each call parses the untouched message anew, so changes do not add up from case to case. The
    // ordered Json keeps the members' order, so an edit does not also reorder them.
    const auto edited = [&](const std::function<void(Json&)>& change) {
        auto json = Json::parse(message);
        change(json);
        return json.dump();
    };
    // clang-format off
    const std::vector<std::pair<const char*, std::string>> refused = {
        {"another exchange", message},
        {"altered payload", edited([](Json& m) { m["payload"] = R"({"request_id":8,"status":"accepted"})"; })},
        {"another sender named", edited([&](Json& m) { m["from"] = vellumora::core::crypto::toHex(other.pub.data(), 32); })},
        {"signed by another key", SignedMessage::sign("ctx-a", "loan", sender.pub, other.signer(), payload)},
        {"no signature", edited([](Json& m) { m.erase("signature"); })},
        {"not JSON", "loan"},
        {"payload not an object", SignedMessage::sign("ctx-a", "loan", sender.pub, sender.signer(), Json::array())},
    };
    // clang-format on
    for (const auto& [why, body] : refused) {
        // The message of this case is unaltered and would open under "ctx-a"; just the context
        // differs. Wrapping why in a string_view compares the text, where two const char* would
        // compare addresses.
        const std::string_view context =
            std::string_view(why) == "another exchange" ? "ctx-b" : "ctx-a";
        EXPECT_FALSE(SignedMessage::open(context, "loan", body)) << why;
    }
    EXPECT_FALSE(SignedMessage::open("ctx-a", "library_request", message)) << "another type";
}

} // namespace
