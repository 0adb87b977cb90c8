/*
 * Answers the offering side's three pairing requests: its public keys, a sealed and signed code,
 * and the nonce that the joining device committed to. A code is passed to PairingOffers only after
 * the request's form has been checked and the attempt counted against its source; a right one
 * leaves an unconfirmed device with its commitment and our nonce in the database. The reveal finds
 * that record by the signer's key and either settles it with a check code or deletes the device.
 * The object itself keeps nothing between requests, so the database alone ties the two steps
 * together.
 */
#include "core/devices/pairing_responder.h"

#include "base/pairing_check_code.h"
#include "core/crypto/signed_message.h"
#include "core/crypto/sodium_support.h"
#include "core/devices/device_key_json.h"
#include "core/devices/linked_device_repository.h"
#include "core/devices/pairing_offers.h"
#include "core/devices/pairing_protocol.h"
#include "core/store/sql/text_limits.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::devices {

namespace {

using OrderedJson = nlohmann::ordered_json;

// The {"error": text} shape is the one refusalReason reads on the other side.
PairingResponder::Answer pairingRefusal(int status, const std::string& message)
{
    return {status, OrderedJson{{"error", message}}};
}

// Text of nothing but blanks gives an empty string. For " 123456\n" the first kept index is 1 and
// the last 6, so 6 - 1 + 1 = 6 characters remain.
std::string trimmedText(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// contains is false for a payload that is not an object, so the lookup after it is not reached
// then.
bool isText(const OrderedJson& payload, const char* name)
{
    return payload.contains(name) && payload[name].is_string();
}

// SignedMessage gets the public key and a callback that signs, so the secret key need not leave
// DeviceKeys.
std::string signedPairingMessage(const DeviceKeys& keys, const char* type,
                                 const OrderedJson& payload)
{
    return crypto::SignedMessage::sign(
        PairingProtocol::kContext, type, keys.ed25519(),
        [&](std::string_view text) { return keys.sign(text); }, payload);
}

PairingResponder::Answer tooManyWrongCodes(std::chrono::seconds wait)
{
    auto answer = pairingRefusal(429, "Too many wrong pairing codes: try again in " +
                                          std::to_string(wait.count()) + " s");
    answer.retryAfter = wait.count();
    return answer;
}

} // namespace

PairingResponder::Answer PairingResponder::hello() const
{
    return {200, OrderedJson{{"ed25519_public_key", keyToJson(keys_.ed25519())},
                             {"x25519_public_key", keyToJson(keys_.x25519())}}};
}

PairingResponder::Answer PairingResponder::accept(std::string_view sealed, std::int64_t now,
                                                  PairingAttempts& attempts,
                                                  const std::string& address) const
{
    // A source that sent too many wrong codes waits, whatever it sends now: a look before
    // anything is opened, so that a flood costs little.
    const auto fromAddress = PairingAttempts::ofAddress(address);
    // One reading serves both the early look and the counted attempt below. The offers' expiry
    // goes by now, in Unix seconds, instead.
    const auto clock = PairingAttempts::Clock::now();
    if (const auto wait = attempts.waitFor(fromAddress, clock))
        return tooManyWrongCodes(*wait);
    // The request is checked whole before the code is looked at, so a malformed request never
    // uses up an attempt, and a well-formed one learns nothing but "refused".
    const auto plain = keys_.unlock().openAnonymous(sealed);
    if (!plain)
        return pairingRefusal(400, "The pairing request must be sealed for this installation's "
                                   "key (GET " +
                                       std::string(PairingProtocol::kHelloPath) + ")");
    const auto opened = crypto::SignedMessage::open(PairingProtocol::kContext,
                                                    PairingProtocol::kAcceptType, *plain);
    if (!opened)
        return pairingRefusal(400, "The pairing request is not signed by the key it names");
    const auto& payload = opened->payload;
    const auto ed25519 = keyFromJson(payload, "ed25519_public_key");
    const auto x25519 = keyFromJson(payload, "x25519_public_key");
    // A member that is absent, not text, not hexadecimal or of the wrong length comes back as
    // none, so the single test below covers all these cases.
    const auto meantFor =
        PairingProtocol::hexMember(payload, "offerer_ed25519_public_key", base::kPairingKeySize);
    const auto commitment =
        PairingProtocol::hexMember(payload, "nonce_commitment", base::kPairingNonceSize);
    // Has to come before the get<std::string>() calls and the dereferences below, which need these
    // types and values to be there.
    if (!isText(payload, "code") || !isText(payload, "device_name") || !ed25519 || !x25519 ||
        !meantFor || !commitment)
        return pairingRefusal(400, "The pairing request needs \"code\", \"device_name\", both "
                                   "public keys (lists of 32 byte values), "
                                   "\"offerer_ed25519_public_key\" and \"nonce_commitment\"");
    // The signature proves only that the sender holds the key in from. The key in the payload is
    // the one that gets linked, so the two must be equal, or a device could be linked under a key
    // it does not hold. The comparison is of text, in the lower-case form that hex writes.
    if (opened->from != PairingProtocol::hex(*ed25519))
        return pairingRefusal(400, "The pairing request is not signed by the key it names");
    // The seal shows that the request was encrypted for our X25519 key; this shows that the signer
    // also meant our Ed25519 key. A request signed for other keys and passed on to us stops here.
    if (!base::sameKey(*meantFor, keys_.ed25519()))
        return pairingRefusal(400, "The pairing request is meant for another installation");
    std::string name = trimmedText(payload["device_name"].get<std::string>());
    if (name.empty())
        name = "Unknown Device";
    // Measured in bytes after trimming, and before the attempt is counted, so a name that is too
    // long costs the source nothing.
    if (name.size() > store::TextLimits::kMaxTextBytes)
        return pairingRefusal(400, "\"device_name\" is longer than " +
                                       std::to_string(store::TextLimits::kMaxTextBytes) + " bytes");

    // The source's code is counted before it is looked at, in one step with the check of its
    // wait, so that codes sent at once pass one by one.
    if (const auto wait = attempts.take(fromAddress, clock))
        return tooManyWrongCodes(*wait);
    // The code's length and digits are not checked: "12345" is just a wrong code and counts
    // against the open offers like any other.
    const auto redemption = PairingOffers(*installation_.database)
                                .redeem(trimmedText(payload["code"].get<std::string>()), name,
                                        *ed25519, *x25519, *commitment, now);
    // 403 stands both for a wrong code and for no offer being there, so the sender cannot tell
    // these apart. 410 needs every offer closed and at least one of them, unused and not yet
    // expired, stopped by misses.
    if (!redemption.device) {
        if (redemption.stoppedByGuesses)
            return pairingRefusal(410, "This pairing offer took too many wrong codes and takes "
                                       "no more: ask for a new code");
        return pairingRefusal(403, "Invalid or expired pairing code");
    }
    // The attempt was counted before the code was known to be right; this reports that it was. If
    // redeem throws, this is not reached and the attempt stays counted.
    attempts.succeeded(fromAddress);
    const auto& redeemed = redemption.device;
    // The joining device's own key and commitment are repeated inside the signed part, so it can
    // tell that this nonce answers its request and not another pairing.
    const OrderedJson answer{{"joiner_ed25519_public_key", PairingProtocol::hex(*ed25519)},
                             {"nonce_commitment", PairingProtocol::hex(*commitment)},
                             {"nonce", PairingProtocol::hex(redeemed->nonce)},
                             {"device_name", redeemed->offerDeviceName},
                             {"purpose", purposeText(redeemed->purpose)}};
    return {200, OrderedJson{
                     {"offerer_ed25519", keyToJson(keys_.ed25519())},
                     {"offerer_x25519", keyToJson(keys_.x25519())},
                     {"answer", signedPairingMessage(keys_, PairingProtocol::kNonceType, answer)}}};
}

// Finishes what accept began. The body names no device id: the signer's key picks the pairing, so
// it must be the key that accept linked.
PairingResponder::Answer PairingResponder::reveal(std::string_view body) const
{
    const auto opened =
        crypto::SignedMessage::open(PairingProtocol::kContext, PairingProtocol::kRevealType, body);
    if (!opened)
        return pairingRefusal(400, "The nonce is not signed by the key it names");
    const auto& payload = opened->payload;
    const auto from = crypto::fromHex(opened->from, base::kPairingKeySize);
    const auto meantFor =
        PairingProtocol::hexMember(payload, "offerer_ed25519_public_key", base::kPairingKeySize);
    const auto commitment =
        PairingProtocol::hexMember(payload, "nonce_commitment", base::kPairingNonceSize);
    const auto ourNonce =
        PairingProtocol::hexMember(payload, "offerer_nonce", base::kPairingNonceSize);
    const auto nonce = PairingProtocol::hexMember(payload, "nonce", base::kPairingNonceSize);
    // Refusals up to the database step leave the waiting pairing untouched, so a malformed or
    // misdirected message does not end it.
    if (!from || !meantFor || !commitment || !ourNonce || !nonce)
        return pairingRefusal(400, "The nonce needs \"offerer_ed25519_public_key\", "
                                   "\"nonce_commitment\", \"offerer_nonce\" and \"nonce\"");
    if (!base::sameKey(*meantFor, keys_.ed25519()))
        return pairingRefusal(400, "The nonce is meant for another installation");

    // Lookup, check and outcome share one write, so of two reveals sent at once the second sees
    // what the first one left.
    const auto outcome = installation_.database->write([&](SQLite::Database& db) -> Answer {
        const auto pending = LinkedDeviceRepository::pendingPairing(db, *from);
        if (!pending)
            return pairingRefusal(409, "No pairing waits for this device's nonce");
        // Computed from the keys stored at accept and the nonce just revealed. Three things must
        // then agree: this value with the stored commitment, the commitment named in the message
        // with the stored one, and the echoed offerer nonce with the one we handed out. A nonce
        // swapped after accept fails the first.
        const auto expected = base::pairingCommitment(pending->ed25519, pending->x25519, *nonce);
        if (!expected || !base::sameKey(*expected, pending->commitment) ||
            !base::sameKey(*commitment, pending->commitment) ||
            !base::sameKey(*ourNonce, pending->nonce)) {
            // The pairing is void: its offer is used up, and the device goes with it.
            SQLite::Statement drop(db, "DELETE FROM linked_devices WHERE id = ?");
            drop.bind(1, pending->deviceId);
            drop.exec();
            return pairingRefusal(403, "The nonce does not match what this pairing was started "
                                       "with: pair again");
        }
        // The joining side's keys and nonce go first, ours second. Our nonce is the stored one,
        // which the test above found equal to the one the joining device received, so both sides
        // work from the same values.
        const auto code = base::pairingCheckCode({pending->ed25519, pending->x25519, *nonce},
                                                 {keys_.ed25519(), keys_.x25519(), pending->nonce});
        LinkedDeviceRepository::settle(db, pending->deviceId, code);
        // Only marks success. The signed reply is built after the write, so that signing does not
        // hold the database.
        return {200, {}};
    });
    if (outcome.status != 200)
        return outcome;
    // The signed message is text, while Answer carries JSON, so it is parsed back to become the
    // body itself; accept places its signed text inside a member instead.
    return {200, OrderedJson::parse(signedPairingMessage(
                     keys_, PairingProtocol::kRevealedType,
                     OrderedJson{{"joiner_ed25519_public_key", opened->from}}))};
}

} // namespace vellumora::core::devices
