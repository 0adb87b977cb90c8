/*
 * Signs small JSON messages with fresh Ed25519 keys and checks which changes to the message, the
 * context string or the public key make verification fail. KeyPair holds the key and hands
 * MessageSignature::sign a callback that signs the text it is given. The signed message carries
 * the result in its "signature" member, so verify needs just that message, the same context and
 * the sender's public key.
 */
#include "core/crypto/message_signature.h"

#include "core/crypto/sodium_support.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>

using vellumora::core::crypto::Ed25519Signature;
using vellumora::core::crypto::MessageSignature;
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

namespace {

struct KeyPair
{
    // libsodium has to be initialised before its other functions are used, so ensureSodium comes
    // ahead of the key generation.
    KeyPair()
    {
        vellumora::core::crypto::ensureSodium();
        crypto_sign_keypair(publicKey.data(), secretKey.data());
    }

    Ed25519Signature sign(std::string_view text) const
    {
        Ed25519Signature signature{};
        // The null pointer declines the signature's length, which libsodium treats as optional; a
        // detached Ed25519 signature has a fixed size of 64 bytes.
        crypto_sign_detached(signature.data(), nullptr,
                             reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                             secretKey.data());
        return signature;
    }

    // The callback captures this, so the KeyPair must outlive it.
    vellumora::core::crypto::SignText signer() const
    {
        return [this](std::string_view text) { return sign(text); };
    }

    std::array<std::uint8_t, 32> publicKey{};
    std::array<std::uint8_t, 64> secretKey{};
};

constexpr std::string_view kContext = "vellumora-test-message-v1";

} // namespace

TEST(MessageSignature, VerifiesTheSignedMessageWhateverTheOrderOfItsMembers)
{
    const KeyPair sender;
    // OrderedJson keeps members as inserted, while the plain Json below sorts them by key. The two
    // messages therefore iterate differently, "type" first here and "book" first there, yet one
    // signature must hold for both.
    const OrderedJson message{{"type", "loan_offer"}, {"book", "Dune"}, {"copies", 2}};
    const auto signedMessage = MessageSignature::sign(message, kContext, sender.signer());
    EXPECT_EQ(signedMessage.begin().key(), "type") << "the writer's order is kept";
    EXPECT_TRUE(MessageSignature::verify(signedMessage, kContext, sender.publicKey));

    // The same members in another order, as another reader may hand them on.
    const Json reordered{{"copies", 2},
                         {"book", "Dune"},
                         {"signature", signedMessage["signature"]},
                         {"type", "loan_offer"}};
    EXPECT_TRUE(MessageSignature::verify(reordered, kContext, sender.publicKey));
}

TEST(MessageSignature, RefusesWhatWasNotSignedSoByThisKey)
{
    const KeyPair sender;
    const KeyPair other;
    const Json signedMessage =
        MessageSignature::sign(Json{{"book", "Dune"}, {"copies", 2}}, kContext, sender.signer());
    // Works on a copy, so signedMessage stays valid for the other cases. operator[] replaces a
    // member that exists and adds one that does not, which lets the same helper change "copies"
    // and add "lender".
    const auto with = [&](const char* member, Json value) {
        Json changed = signedMessage;
        changed[member] = std::move(value);
        return changed;
    };
    Json without = signedMessage;
    without.erase("signature");
    Json malformed = with("signature", "00");

    struct Case
    {
        const char* what;
        Json message;
        std::string_view context;
        // The span does not own its bytes: sender and other must outlive the cases.
        std::span<const std::uint8_t> key;
    };
    const std::vector<Case> cases = {
        {"a changed member", with("copies", 3), kContext, sender.publicKey},
        {"an added member", with("lender", "Mallory"), kContext, sender.publicKey},
        {"another kind of message", signedMessage, "vellumora-other-message-v1", sender.publicKey},
        {"another key", signedMessage, kContext, other.publicKey},
        {"no signature", without, kContext, sender.publicKey},
        {"a malformed signature", malformed, kContext, sender.publicKey},
        {"a key of the wrong size", signedMessage, kContext,
         std::span<const std::uint8_t>(sender.publicKey).first(16)},
        {"no object", Json::array({1, 2}), kContext, sender.publicKey},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(MessageSignature::verify(c.message, c.context, c.key)) << c.what;
}

TEST(MessageSignature, TextsThatAreNotUtf8AreNeverTakenForSigned)
{
    const KeyPair sender;
    Json message = MessageSignature::sign(Json{{"book", "Dune"}}, kContext, sender.signer());
    // The byte 0xff never occurs in valid UTF-8. The escape ends before the "u", which is no hex
    // digit. For such text verify has to answer false, whereas sign throws.
    message["book"] = std::string("D\xffune");
    EXPECT_FALSE(MessageSignature::verify(message, kContext, sender.publicKey));
    EXPECT_THROW(
        MessageSignature::sign(Json{{"book", std::string("\xff")}}, kContext, sender.signer()),
        nlohmann::json::exception);
}
