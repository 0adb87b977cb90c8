/*
 * Signs a connection request and checks that signature again on arrival. Both directions build the
 * signed text through signedText(), so sign() and holds() agree only while the prefix, the field
 * order and the separators there stay the same. holds() tests the time first and decodes the key
 * and signature before it verifies.
 */
#include "core/peers/connection_proof.h"

#include "core/crypto/sodium_support.h"

#include <cstdlib>

namespace vellumora::core::peers::connection_proof {

namespace {

using Json = nlohmann::ordered_json;

// A request waits in a mailbox until its library next reads it, at most about a week.
constexpr std::int64_t kMaxAgeSeconds = 8 * 24 * 3600;
constexpr std::int64_t kMaxAheadSeconds = 600;

// A field that is absent or not a string reads as empty instead of throwing, so signer and
// verifier treat such a field alike.
std::string textOf(const Json& message, const char* key)
{
    const auto it = message.find(key);
    return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string signedText(const Json& message, std::int64_t sentAt)
{
    std::string text = "vellumora-connection-request-v1";
    for (const char* key : {"name", "url", "library_uuid", "ed25519_public_key",
                            "x25519_public_key", "relay_url", "mailbox_id", "relay_write_token"})
        text.append("\n").append(textOf(message, key));
    return text + "\n" + std::to_string(sentAt);
}

} // namespace

void sign(Json& message, const devices::MessageSigner& keys, std::int64_t now)
{
    message["sent_at"] = now;
    const auto signature = keys.sign(signedText(message, now));
    message["signature"] = crypto::toHex(signature.data(), signature.size());
}

bool holds(const Json& message, std::int64_t now)
{
    const auto sentAt = message.find("sent_at");
    if (sentAt == message.end() || !sentAt->is_number_integer())
        return false;
    const auto when = sentAt->get<std::int64_t>();
    // Both limits are inclusive: a request dated 600 seconds ahead of `now` still passes, one
    // dated 601 ahead does not, which leaves room for clocks that differ.
    if (now - when > kMaxAgeSeconds || when - now > kMaxAheadSeconds)
        return false;
    const auto key = crypto::fromHex(textOf(message, "ed25519_public_key"), 32);
    const auto signature = crypto::fromHex(textOf(message, "signature"), 64);
    return key && signature &&
           devices::DeviceKeys::verify(*key, signedText(message, when), *signature);
}

} // namespace vellumora::core::peers::connection_proof
