/*
 * Runs an HTTP server between a joining and an offering device, so a scenario can see how pairing
 * behaves when the two do not talk directly. The joiner gets the relay's own public keys and seals
 * its message for them, which lets the relay open it and note the code. Depending on the mode, it
 * then passes the signed message on unchanged under a new seal, or holds two separate pairings
 * with its own keys and nonces. In the second case accept() must come before reveal(), which uses
 * the nonces and commitment stored there. Handlers run on server threads, so a mutex guards what
 * they share with the test.
 */
#include "support/pairing_relay.h"

#include "base/pairing_check_code.h"

#include <sodium.h>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace vellumora::scenarios {

namespace {

using Json = nlohmann::ordered_json;

// Opens every text sign() signs, and has to match what the devices put in front when they check a
// signature.
constexpr const char* kContext = "vellumora-pairing-v1";

// sodium_bin2hex also writes a closing zero byte, so the buffer is one longer than the text: 32
// bytes need 65 characters, cut back to 64 afterwards.
std::string hexOf(const std::uint8_t* bytes, std::size_t size)
{
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, size);
    text.resize(size * 2);
    return text;
}

template <std::size_t N> std::string hexOf(const std::array<std::uint8_t, N>& bytes)
{
    return hexOf(bytes.data(), bytes.size());
}

// Gives a JSON array of numbers, so the bytes 0x0a 0xff become [10,255]. The pairing messages use
// this form for some keys and hex text for others, and the two are not interchangeable.
Json byteListOf(const std::uint8_t* bytes, std::size_t size)
{
    Json list = Json::array();
    for (std::size_t i = 0; i < size; ++i)
        list.push_back(bytes[i]);
    return list;
}

std::vector<std::uint8_t> bytesOfList(const Json& list)
{
    std::vector<std::uint8_t> bytes;
    for (const auto& value : list)
        bytes.push_back(value.get<std::uint8_t>());
    return bytes;
}

// The payload of a signed pairing message, without checking its signature.
Json payloadOf(const std::string& message)
{
    // Parsed twice because "payload" is itself a string holding JSON. Missing fields or malformed
    // text throw.
    return Json::parse(Json::parse(message).at("payload").get<std::string>());
}

// Encrypts for the holder of the matching secret key without naming a sender. The result is
// crypto_box_SEALBYTES (48) longer than the text, so 100 bytes become 148. The key is read through
// a bare pointer and must hold 32 bytes.
std::string sealFor(const std::vector<std::uint8_t>& x25519, const std::string& plain)
{
    std::string sealed(crypto_box_SEALBYTES + plain.size(), '\0');
    crypto_box_seal(reinterpret_cast<unsigned char*>(sealed.data()),
                    reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                    x25519.data());
    return sealed;
}

} // namespace

PairingRelay::PairingRelay(const std::string& host, std::string offererUrl, Mode mode)
    : offererUrl_(std::move(offererUrl)), mode_(mode)
{
    // Has to precede the key generation below. A return of 1 means the library was initialised
    // earlier and is fine; only a negative value is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    crypto_sign_keypair(ed25519_.data(), ed25519Secret_.data());
    crypto_box_keypair(x25519_.data(), x25519Secret_.data());
    server_.Get("/api/devices/pair/hello",
                [this](const httplib::Request&, httplib::Response& response) { hello(response); });
    server_.Post("/api/devices/pair/accept",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     accept(request, response);
                 });
    server_.Post("/api/devices/pair/reveal",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     reveal(request, response);
                 });
    // Binding here, before the thread starts, makes the port known to url() and lets a failure be
    // thrown to the caller instead of being lost on the thread.
    port_ = server_.bind_to_any_port(host);
    if (port_ <= 0)
        throw std::runtime_error("the relay could not listen on " + host);
    host_ = host;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waits until the server accepts requests, so the address works as soon as the constructor
    // returns and the destructor's stop() finds a running server.
    while (!server_.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

PairingRelay::~PairingRelay()
{
    // stop() makes listen_after_bind() return, and the join then waits for it. Both must happen
    // before the members go away, since the thread and the handlers use them through `this`.
    server_.stop();
    if (thread_.joinable())
        thread_.join();
}

std::string PairingRelay::url() const
{
    return "http://" + host_ + ":" + std::to_string(port_);
}

std::string PairingRelay::codeSeen() const
{
    // accept() keeps this mutex during its call to the offerer, so a reader may wait until that
    // exchange has ended.
    std::lock_guard lock(mutex_);
    return codeSeen_;
}

int PairingRelay::offererStatus() const
{
    std::lock_guard lock(mutex_);
    return offererStatus_;
}

void PairingRelay::hello(httplib::Response& response)
{
    response.set_content(Json{{"ed25519_public_key", byteListOf(ed25519_.data(), 32)},
                              {"x25519_public_key", byteListOf(x25519_.data(), 32)}}
                             .dump(),
                         "application/json");
}

std::string PairingRelay::sign(const char* type, const Json& payload) const
{
    // The payload is turned into text once, and that same text is both signed and sent. Dumping it
    // again for the message could change bytes and break the signature.
    const auto text = payload.dump();
    // The type is part of what is signed, for example "vellumora-pairing-v1", "pair_accept" and
    // the payload, each on its own line. A signature made for one step therefore does not fit
    // another.
    const auto message = std::string(kContext) + "\n" + type + "\n" + text;
    std::array<std::uint8_t, 64> signature{};
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         ed25519Secret_.data());
    return Json{{"type", type},
                {"from", hexOf(ed25519_)},
                {"payload", text},
                {"signature", hexOf(signature)}}
        .dump();
}

httplib::Result PairingRelay::toOfferer(const char* path, const std::string& body, const char* type)
{
    httplib::Client client(offererUrl_);
    client.set_connection_timeout(std::chrono::seconds(5));
    client.set_read_timeout(std::chrono::seconds(10));
    // An empty body selects GET, and `type` is then not used, which is why the hello call can pass
    // nullptr. A result without a response converts to false.
    return body.empty() ? client.Get(path) : client.Post(path, body, type);
}

void PairingRelay::accept(const httplib::Request& request, httplib::Response& response)
{
    // Without this check the unsigned subtraction below would wrap around: a body of 40 bytes
    // minus 48 would ask for a huge string.
    if (request.body.size() < crypto_box_SEALBYTES) {
        response.status = 400;
        return;
    }
    std::string plain(request.body.size() - crypto_box_SEALBYTES, '\0');
    // Opening fails when the body was altered or was sealed for another key than the one hello()
    // gives out.
    if (crypto_box_seal_open(reinterpret_cast<unsigned char*>(plain.data()),
                             reinterpret_cast<const unsigned char*>(request.body.data()),
                             request.body.size(), x25519_.data(), x25519Secret_.data()) != 0) {
        response.status = 400;
        return;
    }
    const auto joining = payloadOf(plain);
    const auto offererHello = Json::parse(toOfferer("/api/devices/pair/hello", {}, nullptr)->body);
    const auto offererX = bytesOfList(offererHello["x25519_public_key"]);
    const auto offererEd = bytesOfList(offererHello["ed25519_public_key"]);
    // Taken only after the hello round trip, then held to the end, so a reveal() arriving
    // meanwhile waits until the stored values belong together.
    std::lock_guard lock(mutex_);
    // Noted before anything is forwarded, so the test can read the code even when the offerer
    // refuses the join.
    codeSeen_ = joining["code"].get<std::string>();
    offererEd25519_ = hexOf(offererEd.data(), offererEd.size());

    if (mode_ == Mode::passOn) {
        // Only the seal is renewed, because the joiner's was made for the relay's key. The signed
        // text inside stays as the joiner wrote it, including any keys it names.
        const auto answer = toOfferer("/api/devices/pair/accept", sealFor(offererX, plain),
                                      "application/octet-stream");
        // 0 records that no answer came at all, while the joiner is told 502 in that case.
        // Otherwise both get the offerer's own status.
        offererStatus_ = answer ? answer->status : 0;
        response.status = answer ? answer->status : 502;
        if (answer)
            response.set_content(answer->body, "application/json");
        return;
    }

    // Towards the offering side it must commit to a nonce of its own before it sees the offering
    // side's nonce.
    randombytes_buf(ownNonce_.data(), ownNonce_.size());
    // Computed from the relay's own keys and nonce. reveal() later sends this commitment together
    // with the same ownNonce_, so the two must be replaced together.
    commitmentToOfferer_ = hexOf(*base::pairingCommitment(ed25519_, x25519_, ownNonce_));
    // The code and device name are the joiner's, but both public keys are the relay's, so the
    // offerer is asked to pair with the relay.
    const Json asJoiner{{"code", joining["code"]},
                        {"device_name", joining["device_name"]},
                        {"ed25519_public_key", byteListOf(ed25519_.data(), 32)},
                        {"x25519_public_key", byteListOf(x25519_.data(), 32)},
                        {"offerer_ed25519_public_key", offererEd25519_},
                        {"nonce_commitment", commitmentToOfferer_}};
    const auto answer =
        toOfferer("/api/devices/pair/accept", sealFor(offererX, sign("pair_accept", asJoiner)),
                  "application/octet-stream");
    offererStatus_ = answer ? answer->status : 0;
    if (!answer || answer->status != 200) {
        response.status = offererStatus_ ? offererStatus_ : 502;
        return;
    }
    // The "answer" field is a signed message in text form, so it goes through payloadOf() as well.
    // Its nonce is kept for reveal().
    const auto offererAnswer = payloadOf(Json::parse(answer->body)["answer"].get<std::string>());
    offererNonce_ = offererAnswer["nonce"].get<std::string>();

    // Towards the joining side it answers a nonce of its own, not knowing the joining side's
    // nonce yet (only its commitment).
    std::array<std::uint8_t, 32> nonceToJoiner{};
    randombytes_buf(nonceToJoiner.data(), nonceToJoiner.size());
    const auto joiningKey = bytesOfList(joining["ed25519_public_key"]);
    // The joiner gets back its own key and commitment, so the answer refers to its request, along
    // with the offerer's device name. The signature is made with the relay's key, the one hello()
    // announced.
    const Json asOfferer{{"joiner_ed25519_public_key", hexOf(joiningKey.data(), joiningKey.size())},
                         {"nonce_commitment", joining["nonce_commitment"]},
                         {"nonce", hexOf(nonceToJoiner)},
                         {"device_name", offererAnswer["device_name"]}};
    response.set_content(Json{{"offerer_ed25519", byteListOf(ed25519_.data(), 32)},
                              {"offerer_x25519", byteListOf(x25519_.data(), 32)},
                              {"answer", sign("pair_nonce", asOfferer)}}
                             .dump(),
                         "application/json");
}

void PairingRelay::reveal(const httplib::Request& request, httplib::Response& response)
{
    const auto joiner = Json::parse(request.body);
    std::lock_guard lock(mutex_);
    // The joining side's nonce is known only now; the relay's two pairings are fixed already.
    const Json asJoiner{{"offerer_ed25519_public_key", offererEd25519_},
                        {"nonce_commitment", commitmentToOfferer_},
                        {"offerer_nonce", offererNonce_},
                        {"nonce", hexOf(ownNonce_)}};
    const auto answer =
        toOfferer("/api/devices/pair/reveal", sign("pair_reveal", asJoiner), "application/json");
    // The joiner gets its confirmation only after the offerer accepted the relay's reveal;
    // otherwise it receives the offerer's status, or 502 when there was no answer.
    if (!answer || answer->status != 200) {
        response.status = answer ? answer->status : 502;
        return;
    }
    // Parsing and dumping the message again leaves the signature valid, as the signed payload is a
    // string inside it and keeps its exact text.
    response.set_content(
        Json::parse(sign("pair_revealed",
                         Json{{"joiner_ed25519_public_key", joiner["from"].get<std::string>()}}))
            .dump(),
        "application/json");
}

} // namespace vellumora::scenarios
