/*
 * Runs the joining side of a pairing as three HTTP calls in a fixed order: fetch the offering
 * side's public keys, send the code with a commitment to our nonce, then reveal that nonce.
 * PairingCalls carries each request and turns transport failures and refusals into PairingError,
 * while openSigned checks who signed an answer. Each step is checked against the keys and
 * commitment of the earlier ones, and the device is stored only after the last check, so a failed
 * exchange leaves the linked devices as they were.
 */
#include "core/devices/pairing_join.h"

#include "base/pairing_check_code.h"
#include "core/base/bounded_answer.h"
#include "core/base/httplib_config.h"
#include "core/crypto/signed_message.h"
#include "core/crypto/sodium_support.h"
#include "core/devices/device_key_json.h"
#include "core/devices/linked_device_repository.h"
#include "core/devices/pairing_protocol.h"
#include "core/devices/sync/device_sync_client.h"
#include "core/store/sql/text_limits.h"

#include <sodium.h>

namespace vellumora::core::devices {

namespace {

using OrderedJson = nlohmann::ordered_json;

constexpr std::size_t kMaxPairingAnswerBytes = 64 * 1024;
constexpr int kJoinBadGateway = 502;

// For answers that break the exchange; `what` continues the sentence after the address, so it has
// to start with a verb.
[[noreturn]] void notTheProtocol(const std::string& base, const std::string& what)
{
    throw PairingError(kJoinBadGateway, "The installation at " + base + " " + what);
}

class PairingCalls
{
public:
    PairingCalls(const std::string& base, std::chrono::milliseconds timeout)
        : base_(base), client_(base), timeout_(timeout)
    {
        if (!client_.is_valid())
            throw PairingError(400, "The installation's address cannot be used: " + base);
        client_.set_connection_timeout(timeout);
        client_.set_read_timeout(timeout);
        client_.set_write_timeout(timeout);
        client_.set_keep_alive(false);
    }

    // The answer of a step as JSON; 403 (a wrong code), 410 (an offer that took too many wrong
    // codes) and 429 (too many of them from here: wait) pass the offering side's reason on.
    OrderedJson call(const char* method, const char* path, const std::string& body = {},
                     const char* contentType = nullptr)
    {
        // Each call gets a deadline of its own, so the timeout bounds one step and not the whole
        // pairing.
        const auto deadline = answerDeadline(timeout_);
        const auto answer = std::string_view(method) == "GET"
                                ? boundedGet(client_, path, {}, kMaxPairingAnswerBytes, deadline)
                                : boundedPost(client_, path, {}, body, contentType,
                                              kMaxPairingAnswerBytes, deadline);
        // Size and lateness are looked at before the missing result, so that an answer given up
        // for either is reported by its cause and not as an unreachable peer.
        if (answer.tooLarge)
            notTheProtocol(base_, "answered more than " + std::to_string(kMaxPairingAnswerBytes) +
                                      " bytes");
        if (answer.late)
            notTheProtocol(base_, "did not answer within " +
                                      std::to_string(timeout_.count() / 1000) + " s");
        if (!answer.result)
            throw PairingError(kJoinBadGateway, "The installation at " + base_ +
                                                    " cannot be reached: " +
                                                    httplib::to_string(answer.result.error()));
        const int status = answer.result->status;
        if (status == 403 || status == 410 || status == 429)
            throw PairingError(status, refusalReason(answer.body));
        if (status != 200)
            notTheProtocol(base_, "refused the pairing (" + std::to_string(status) +
                                      "): " + refusalReason(answer.body));
        // With exceptions turned off, malformed text parses to a discarded value, which is not an
        // object and so fails the same check as a wrong JSON type.
        auto json = OrderedJson::parse(answer.body, nullptr, false);
        if (!json.is_object())
            notTheProtocol(base_, "answered something that is not a JSON object");
        return json;
    }

    const std::string& base() const { return base_; }

private:
    std::string base_;
    httplib::Client client_;
    std::chrono::milliseconds timeout_;
};

// The text under `name`; "" when it is missing or anything else.
std::string textMember(const OrderedJson& payload, const char* name)
{
    const auto it = payload.find(name);
    return it != payload.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Accepts the signed message either as a JSON string holding its text or as the JSON value itself.
// Empty when it does not open under this context and type, or when it opens but its signer is not
// `from`: a valid signature by another key is not enough.
std::optional<crypto::SignedMessage::Opened>
openSigned(const OrderedJson& message, const char* type, std::span<const std::uint8_t> from)
{
    auto opened = crypto::SignedMessage::open(PairingProtocol::kContext, type,
                                              message.is_string() ? message.get<std::string>()
                                                                  : message.dump());
    if (!opened || opened->from != PairingProtocol::hex(from))
        return std::nullopt;
    return opened;
}

} // namespace

// The address and our identity are checked before anything is sent. Every failure of the exchange
// leaves by exception, so a returned device has been stored.
JoinedDevice PairingJoin::join(const std::string& peerUrl, const std::string& code,
                               const std::string& deviceName,
                               const std::optional<std::string>& name)
{
    const auto base = DeviceSyncClient::baseUrl(peerUrl);
    if (!base)
        throw PairingError(400,
                           "peer_url must be an http address with a host and a port: " + peerUrl);
    if (!installation_.keys)
        throw PairingError(409, "This library has no identity yet: call initIdentityFfi first");
    const auto& keys = *installation_.keys;
    const auto ownKey = PairingProtocol::hex(keys.ed25519());
    PairingCalls calls(*base, timeout_);

    // This answer is not signed. The keys it names are only a claim until the signed answers below
    // are checked against the Ed25519 one.
    const auto hello = calls.call("GET", PairingProtocol::kHelloPath);
    const auto offererEd = keyFromJson(hello, "ed25519_public_key");
    const auto offererX = keyFromJson(hello, "x25519_public_key");
    if (!offererEd || !offererX)
        notTheProtocol(*base, "named no public keys");
    if (base::sameKey(*offererEd, keys.ed25519()))
        throw PairingError(400, "This installation cannot pair with itself");

    crypto::ensureSodium();
    // The nonce is new for each join and only its commitment goes out with the code. The offering
    // side thus has to choose its own nonce without knowing ours, and we cannot change ours after
    // seeing theirs.
    std::vector<std::uint8_t> nonce(base::kPairingNonceSize);
    randombytes_buf(nonce.data(), nonce.size());
    const auto commitment = base::pairingCommitment(keys.ed25519(), keys.x25519(), nonce);
    const auto commitmentHex = PairingProtocol::hex(*commitment);
    const auto sign = [&](const char* type, const OrderedJson& payload) {
        return crypto::SignedMessage::sign(
            PairingProtocol::kContext, type, keys.ed25519(),
            [&](std::string_view text) { return keys.sign(text); }, payload);
    };

    // Naming the offering side's key inside the signed payload ties the request to that one
    // installation, so it does not fit an offer made under another key.
    const OrderedJson acceptPayload{
        {"code", code},
        {"device_name", deviceName},
        {"ed25519_public_key", keyToJson(keys.ed25519())},
        {"x25519_public_key", keyToJson(keys.x25519())},
        {"offerer_ed25519_public_key", PairingProtocol::hex(*offererEd)},
        {"nonce_commitment", commitmentHex}};
    // The code travels inside a message sealed to the X25519 key from the first answer, as the
    // connection itself is plain http.
    const auto accepted = calls.call(
        "POST", PairingProtocol::kAcceptPath,
        DeviceKeys::sealAnonymously(*offererX, sign(PairingProtocol::kAcceptType, acceptPayload)),
        PairingProtocol::kSealedContentType);
    const auto answeredEd = keyFromJson(accepted, "offerer_ed25519");
    const auto answeredX = keyFromJson(accepted, "offerer_x25519");
    // Both keys must match those of the first answer, since the request was sealed to one and the
    // signatures below are checked with the other.
    if (!answeredEd || !answeredX || !base::sameKey(*answeredEd, *offererEd) ||
        !base::sameKey(*answeredX, *offererX))
        notTheProtocol(*base, "answered with other keys than it named");
    // The presence test has to come first: reading a missing member of a const JSON object is
    // undefined.
    const auto answer =
        accepted.contains("answer")
            ? openSigned(accepted["answer"], PairingProtocol::kNonceType, *offererEd)
            : std::nullopt;
    const auto offererNonce =
        answer ? PairingProtocol::hexMember(answer->payload, "nonce", base::kPairingNonceSize)
               : std::nullopt;
    // Our key and commitment must come back inside the signed payload. An answer signed for an
    // earlier attempt carries another commitment and is turned away, even though its signature is
    // valid.
    if (!answer || !offererNonce ||
        textMember(answer->payload, "joiner_ed25519_public_key") != ownKey ||
        textMember(answer->payload, "nonce_commitment") != commitmentHex)
        notTheProtocol(*base, "did not answer the pairing with a nonce signed by its key");

    // Our nonce leaves only now, when the other one is fixed by a signature. Sending both nonces
    // and the commitment lets the message stand for exactly this exchange.
    const OrderedJson revealPayload{
        {"offerer_ed25519_public_key", PairingProtocol::hex(*offererEd)},
        {"nonce_commitment", commitmentHex},
        {"offerer_nonce", PairingProtocol::hex(*offererNonce)},
        {"nonce", PairingProtocol::hex(nonce)}};
    const auto revealed =
        calls.call("POST", PairingProtocol::kRevealPath,
                   sign(PairingProtocol::kRevealType, revealPayload), "application/json");
    // Here the whole body is the signed message, whereas the previous step carried it under
    // "answer".
    const auto settled = openSigned(revealed, PairingProtocol::kRevealedType, *offererEd);
    if (!settled || textMember(settled->payload, "joiner_ed25519_public_key") != ownKey)
        notTheProtocol(*base, "did not take the pairing's nonce");

    // The joining side's keys and nonce go first and the offering side's second, whichever device
    // computes it; swapping the two here would change the input.
    const auto checkCode = base::pairingCheckCode({keys.ed25519(), keys.x25519(), nonce},
                                                  {*offererEd, *offererX, *offererNonce});
    // A name given by the caller wins, then the one from the signed answer. An empty name, or one
    // over the limit counted in bytes and not characters, is replaced instead of failing a pairing
    // that is already settled.
    std::string linkedName = name.value_or("");
    if (linkedName.empty())
        linkedName = textMember(answer->payload, "device_name");
    if (linkedName.empty() || linkedName.size() > store::TextLimits::kMaxTextBytes)
        linkedName = "Unknown Device";
    // A missing or unknown purpose counts as an ordinary link.
    const auto purpose =
        purposeFromText(textMember(answer->payload, "purpose")).value_or(PairingPurpose::link);
    LinkedDeviceRepository devices(*installation_.database);
    // Pairing again with a known signing key updates that device and puts it back unconfirmed, so
    // the id may be an existing one.
    const auto id = devices.link(linkedName, *offererEd, *offererX, checkCode, purpose);
    // Its signed answers came from there.
    devices.setProvenAddress(id, *base);
    return {id, linkedName, checkCode, *offererEd, *offererX, purpose};
}

} // namespace vellumora::core::devices
