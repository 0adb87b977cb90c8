/*
 * Makes HTTP calls to one peer library and turns its answers into checked values. The constructor
 * splits the peer's address into an origin to connect to and a path prefix put before each request
 * path. Plain reads of the catalogue, its changes, the profile and the identity challenge go
 * through get, while signedPost and signedGet go through signedCall, which accepts an answer only
 * when the peer's key verifies it. Both routes send with a size limit and a deadline, and call
 * throwIfCutOff before they touch the result. Failures surface as PeerCallError, with status 0
 * when no usable answer arrived.
 */
#include "core/peers/peer_client.h"

#include "core/base/bounded_answer.h"
#include "core/crypto/sodium_support.h"
#include "core/devices/signature_headers.h"
#include "core/devices/sync_signature.h"
#include "core/peers/peer_address.h"

#include <simdjson.h>

#include <charconv>
#include <sodium.h>
#include <thread>

namespace vellumora::core::peers {

namespace {

using devices::SyncSignature;

// Builds a new client for each call, so the const methods share no connection state. The three
// time-outs limit single steps of a call; the limit on the whole call comes from deadlineFor.
std::unique_ptr<httplib::Client> clientFor(const std::string& origin,
                                           std::chrono::milliseconds timeout)
{
    auto client = std::make_unique<httplib::Client>(origin);
    client->set_connection_timeout(timeout);
    client->set_read_timeout(timeout);
    client->set_write_timeout(timeout);
    // A redirect is handed back as its 3xx status instead of leading the request to another host.
    client->set_follow_location(false);
    client->set_keep_alive(false);
    return client;
}

// The whole of an answer arrives within three silences of the time-out, a catalogue (up to
// hundreds of megabytes) within five minutes, however the peer trickles it.
AnswerClock::time_point deadlineFor(std::size_t maxBytes, std::chrono::milliseconds timeout)
{
    // The choice rests on the limit the caller passes, not on the size that arrives: a limit equal
    // to kMaxAnswerBytes still takes the short deadline. With a time-out of 10 s that one is 30 s.
    if (maxBytes > PeerClient::kMaxAnswerBytes)
        return answerDeadline(std::chrono::minutes(5));
    return answerDeadline(3 * timeout);
}

std::string errorText(httplib::Error error)
{
    return "the peer could not be reached (" + httplib::to_string(error) + ")";
}

// Must run before answer.result is dereferenced. Size and lateness are tested first, so that the
// precise reason is reported even if the result is empty as well.
void throwIfCutOff(const BoundedAnswer& answer, std::size_t maxBytes)
{
    if (answer.tooLarge)
        throw PeerCallError(0, "The peer's answer is larger than " + std::to_string(maxBytes) +
                                   " bytes");
    if (answer.late)
        throw PeerCallError(0, "The peer did not answer in time");
    if (!answer.result)
        throw PeerCallError(0, errorText(answer.result.error()));
}

// A peer that sends no such header allows caching; only the exact forbidding value counts as a
// refusal.
bool forbidsCaching(const httplib::Headers& headers)
{
    const auto it = headers.find(PeerClient::kCachingHeader);
    return it != headers.end() && it->second == PeerClient::kCachingForbidden;
}

// Never throws on a bad body: text that is not JSON becomes a JSON string holding that text, and
// an empty body becomes an empty JSON string.
Json parseBody(const std::string& text)
{
    auto json = Json::parse(text, nullptr, false);
    return json.is_discarded() ? Json(text) : json;
}

} // namespace

PeerClient::PeerClient(const std::string& url, std::chrono::milliseconds timeout)
    : timeout_(timeout)
{
    const auto normalised = PeerAddress::normalise(url);
    if (!normalised)
        throw PeerCallError(0, "Refused peer address: " +
                                   PeerAddress::refusal(url).value_or("not acceptable"));
    url_ = *normalised;
    // Skips the three characters of "://", so that the slashes of the scheme are not taken for the
    // start of the path. An address whose path is "/lib" gives the prefix "/lib"; one without a
    // path gives an empty prefix and the whole address as origin.
    const auto authorityStart = url_.find("://") + 3;
    const auto pathStart = url_.find('/', authorityStart);
    origin_ = url_.substr(0, pathStart);
    prefix_ = pathStart == std::string::npos ? "" : url_.substr(pathStart);
}

// The bytes the peer signs to prove its identity. Both sides must build them identically, so a
// change of the first line or of the order makes every check fail. The first line also differs
// from that of detailsMessage, so a signature of one message does not verify for the other.
std::string PeerClient::challengeMessage(const std::string& challenge,
                                         const std::string& libraryUuid)
{
    return "vellumora-peer-identity-v1\n" + challenge + "\n" + libraryUuid;
}

// Leaves the status to the caller, because some statuses are meaningful answers: publicProfile
// reads 404 and delta reads 410 as "nothing". Throws only when no complete answer arrived, and
// then leaves status and answerHeaders untouched.
std::string PeerClient::get(const std::string& path, std::size_t maxBytes, int& status,
                            httplib::Headers* answerHeaders) const
{
    auto client = clientFor(origin_, timeout_);
    httplib::Request request;
    request.method = "GET";
    request.path = prefix_ + path;
    auto answer = boundedSend(*client, request, maxBytes, deadlineFor(maxBytes, timeout_));
    throwIfCutOff(answer, maxBytes);
    status = answer.result->status;
    if (answerHeaders)
        *answerHeaders = answer.result->headers;
    return std::move(answer.body);
}

// Each field keeps its line even when it is empty, so the peer must sign an absent field as an
// empty line.
std::string PeerClient::detailsMessage(const std::string& challenge, const std::string& libraryUuid,
                                       const std::string& name, const std::string& relayUrl,
                                       const std::string& mailboxId,
                                       const std::string& relayWriteTokenSha256)
{
    return "vellumora-peer-identity-details-v1\n" + challenge + "\n" + libraryUuid + "\n" + name +
           "\n" + relayUrl + "\n" + mailboxId + "\n" + relayWriteTokenSha256;
}

// Hashes the token's bytes as they stand, without trimming; the 32-byte digest gives 64 hex
// characters.
std::string PeerClient::tokenDigest(const std::string& token)
{
    crypto::ensureSodium();
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(token.data()),
                       token.size());
    return crypto::toHex(digest.data(), digest.size());
}

// Works in two steps: the signature over challenge and library id is required and throws when it
// fails, while the one over the further details is optional and only decides whether these are
// filled in.
ProvenIdentity PeerClient::proveIdentity(const std::string& ed25519Hex) const
{
    const auto key = crypto::fromHex(ed25519Hex, 32);
    if (!key)
        throw PeerCallError(0, "No identity key is known for this peer");
    crypto::ensureSodium();
    // A new random challenge for each call, so an answer recorded earlier does not verify again.
    // Its 16 bytes become 32 hex characters, which need no escaping in the query.
    std::array<std::uint8_t, 16> nonce{};
    randombytes_buf(nonce.data(), nonce.size());
    const auto challenge = crypto::toHex(nonce.data(), nonce.size());
    int status = 0;
    const auto text = get("/api/peers/identity?challenge=" + challenge, kMaxAnswerBytes, status);
    // Parsing without exceptions yields a discarded value for bad JSON, which is no object and so
    // ends in the same error below.
    const auto body = Json::parse(text, nullptr, false);
    if (status != 200 || !body.is_object() || !body.contains("signature") ||
        !body["signature"].is_string() || !body.contains("library_uuid") ||
        !body["library_uuid"].is_string())
        throw PeerCallError(status, "The peer did not answer the identity challenge");
    ProvenIdentity proven;
    proven.libraryUuid = body["library_uuid"].get<std::string>();
    const auto signature = crypto::fromHex(body["signature"].get<std::string>(), 64);
    // The 403 is set here and does not come from the peer, whose answer had status 200.
    if (!signature || !devices::DeviceKeys::verify(
                          *key, challengeMessage(challenge, proven.libraryUuid), *signature))
        throw PeerCallError(403, "The library at " + url_ +
                                     " is not the peer saved here (identity check failed)");

    // A field that is absent or not a string reads as empty, which matches the empty line it gets
    // in the signed message.
    const auto detail = [&](const char* name) {
        const auto it = body.find(name);
        return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    // A missing or wrong details signature is no error: the caller still gets the proven library
    // id, but none of the unsigned details.
    const auto detailsSignature = crypto::fromHex(detail("details_signature"), 64);
    if (detailsSignature &&
        devices::DeviceKeys::verify(*key,
                                    detailsMessage(challenge, proven.libraryUuid, detail("name"),
                                                   detail("relay_url"), detail("mailbox_id"),
                                                   detail("relay_write_token_sha256")),
                                    *detailsSignature)) {
        // An empty value was signed too, but means that the peer gave none.
        const auto given = [](std::string value) {
            return value.empty() ? std::nullopt : std::optional<std::string>(std::move(value));
        };
        proven.detailsSigned = true;
        proven.name = given(detail("name"));
        proven.relayUrl = given(detail("relay_url"));
        proven.mailboxId = given(detail("mailbox_id"));
        proven.relayWriteTokenSha256 = given(detail("relay_write_token_sha256"));
    }
    return proven;
}

std::string PeerClient::verifyIdentity(const std::string& ed25519Hex) const
{
    return proveIdentity(ed25519Hex).libraryUuid;
}

std::vector<RawCatalogBook> PeerClient::catalogue() const
{
    std::optional<std::int64_t> cursor;
    return catalogue(cursor);
}

// Both outputs are written before the status is judged, so they are also set when a bad status
// throws. If get itself throws, they keep their former values.
std::vector<RawCatalogBook> PeerClient::catalogue(std::optional<std::int64_t>& cursor,
                                                  bool* cachingAllowed) const
{
    int status = 0;
    httplib::Headers headers;
    auto text = get("/api/books", kMaxCatalogueBytes, status, &headers);
    if (cachingAllowed)
        *cachingAllowed = !forbidsCaching(headers);
    cursor.reset();
    if (const auto it = headers.find("X-Catalog-Cursor"); it != headers.end()) {
        std::int64_t value = -1;
        const auto& v = it->second;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
        // The whole header must be one number of zero or more: "12" is taken, while "12x", "-1"
        // and an overflowing value leave the cursor empty.
        if (ec == std::errc() && end == v.data() + v.size() && value >= 0)
            cursor = value;
    }
    if (status != 200)
        throw PeerCallError(status,
                            "The peer answered " + std::to_string(status) + " for its catalogue");
    return catalogueBooks(text);
}

std::vector<RawCatalogBook> PeerClient::catalogueBooks(std::string& text)
{
    // A whole catalogue is checked whole by simdjson's tree parser while, beside it, each book is
    // cut out of the text itself and minified there: a fraction of the cost of writing every
    // book again from the tree.
    const simdjson::padded_string padded(text);
    // The padded copy is all the parsers read, so the caller's text is released before parsing
    // needs memory of its own. The caller finds its string empty afterwards.
    text.clear();
    text.shrink_to_fit();
    // The checking thread writes ids and invalid while this thread fills texts; neither list may
    // be read by the other side before the join.
    std::vector<std::optional<std::int64_t>> ids;
    std::optional<std::string> invalid;
    std::thread checking([&] {
        simdjson::dom::parser parser;
        simdjson::dom::element document;
        simdjson::dom::array list;
        // simdjson's get answers an error code, so a true condition here and below means failure.
        if (parser.parse(padded).get(document)) {
            invalid = "The peer's catalogue is not JSON";
            return;
        }
        if (document["books"].get_array().get(list)) {
            invalid = "The peer's catalogue has no book list";
            return;
        }
        ids.reserve(list.size());
        for (const auto element : list) {
            simdjson::dom::object book;
            std::int64_t id = 0;
            // An element without a usable integer id still takes a place in the list, which keeps
            // ids and texts matched by position.
            const bool kept = !element.get_object().get(book) && !book["id"].get_int64().get(id);
            ids.push_back(kept ? std::optional(id) : std::nullopt);
        }
    });
    // Joined however the cutting below ends.
    struct Joined
    {
        std::thread& thread;
        ~Joined()
        {
            // Destroying a std::thread that is still joinable ends the program, so an exception
            // during the cutting must pass through here. After the normal join below there is
            // nothing left to do.
            if (thread.joinable())
                thread.join();
        }
    } joined{checking};
    // Each element's text, minified; empty for an element that is no object.
    std::vector<std::string> texts;
    {
        simdjson::ondemand::parser parser;
        simdjson::ondemand::document document;
        simdjson::ondemand::array list;
        // A failure here is not reported on the spot: it leaves texts short, and the checks after
        // the join decide.
        if (!parser.iterate(padded).get(document) && !document["books"].get_array().get(list)) {
            for (auto element : list) {
                // The place is added before the element is examined, so a skipped one stays as an
                // empty text.
                std::string& compact = texts.emplace_back();
                simdjson::ondemand::object book;
                std::string_view raw;
                if (element.get_object().get(book) || book.raw_json().get(raw))
                    continue;
                // The text runs up to the next element: the object and the blanks after it.
                while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\n' ||
                                        raw.back() == '\r' || raw.back() == '\t'))
                    raw.remove_suffix(1);
                // Minifying never lengthens the text, so its own size is room enough; the second
                // resize cuts off the rest. For example, { "id": 7 } shrinks from 11 characters to
                // 8.
                compact.resize(raw.size());
                std::size_t length = 0;
                if (simdjson::minify(raw.data(), raw.size(), compact.data(), length))
                    length = 0;
                compact.resize(length);
            }
        }
    }
    checking.join();
    // Comes before the count check, because a broken document usually makes the counts differ too
    // and would then get the less exact message.
    if (invalid)
        throw PeerCallError(200, *invalid);
    // The tree parser checked every element the cut texts came from.
    if (texts.size() != ids.size())
        throw PeerCallError(200, "The peer's catalogue is not JSON");
    std::vector<RawCatalogBook> books;
    books.reserve(ids.size());
    // A book needs both an id and a text. From the elements {"id":1}, "x" and {"id":"a"} only the
    // first is kept: the second has neither, the third no integer id.
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] && !texts[i].empty())
            books.push_back({*ids[i], std::move(texts[i])});
    return books;
}

std::optional<Json> PeerClient::publicProfile() const
{
    int status = 0;
    const auto text = get("/api/profile/public", kMaxAnswerBytes, status);
    if (status == 404)
        return std::nullopt;
    if (status != 200)
        throw PeerCallError(status,
                            "The peer answered " + std::to_string(status) + " for its profile");
    auto body = Json::parse(text, nullptr, false);
    if (!body.is_object())
        throw PeerCallError(200, "The peer's profile is not readable");
    // Only the public fields are kept, whatever else an answer carries.
    Json profile = Json::object();
    // A key the peer left out stays out instead of becoming null; the values are passed on without
    // a check of their type.
    for (const char* key : {"name", "avatar_config"})
        if (body.contains(key))
            profile[key] = body[key];
    return profile;
}

std::optional<PeerClient::Delta> PeerClient::delta(std::int64_t since) const
{
    int status = 0;
    httplib::Headers headers;
    const auto text =
        get("/api/books?since=" + std::to_string(since), kMaxCatalogueBytes, status, &headers);
    // Nothing is returned, rather than an error thrown, so the caller can tell a cursor the peer
    // no longer serves from a failed call.
    if (status == 410)
        return std::nullopt;
    if (status != 200)
        throw PeerCallError(status, "The peer answered " + std::to_string(status) +
                                        " for its catalogue changes");
    const auto body = Json::parse(text, nullptr, false);
    if (!body.is_object() || !body.contains("latest_cursor") ||
        !body["latest_cursor"].is_number_integer())
        throw PeerCallError(200, "The peer's catalogue changes are not readable");
    Delta delta;
    delta.cachingAllowed = !forbidsCaching(headers);
    delta.latestCursor = body["latest_cursor"].get<std::int64_t>();
    delta.hasMore = body.value("has_more", false);
    const auto ops = body.find("operations");
    if (ops != body.end() && ops->is_array()) {
        // Entries of an unknown kind or without an integer id are skipped, and the rest keep the
        // peer's order. A delete carries its id in "book_id", an upsert inside the book itself.
        for (const auto& op : *ops) {
            if (!op.is_object())
                continue;
            const auto kind = op.value("op", std::string());
            if (kind == "delete" && op.contains("book_id") && op["book_id"].is_number_integer()) {
                delta.operations.push_back(
                    {CatalogOperation::Kind::Delete, op["book_id"].get<std::int64_t>(), {}});
            } else if (kind == "upsert" && op.contains("book") && op["book"].is_object() &&
                       op["book"].contains("id") && op["book"]["id"].is_number_integer()) {
                delta.operations.push_back({CatalogOperation::Kind::Upsert,
                                            op["book"]["id"].get<std::int64_t>(), op["book"]});
            }
        }
    }
    return delta;
}

PeerAnswer PeerClient::signedPost(const devices::DeviceKeys& keys,
                                  const std::string& peerEd25519Hex, const std::string& path,
                                  const Json& body, std::size_t maxAnswerBytes) const
{
    // The body is serialised once, so the text that is signed is byte for byte the text that is
    // sent.
    return signedCall(keys, peerEd25519Hex, "POST", path, body.dump(), maxAnswerBytes);
}

PeerAnswer PeerClient::signedGet(const devices::DeviceKeys& keys, const std::string& peerEd25519Hex,
                                 const std::string& path, std::size_t maxAnswerBytes) const
{
    return signedCall(keys, peerEd25519Hex, "GET", path, std::string(), maxAnswerBytes);
}

PeerAnswer PeerClient::signedCall(const devices::DeviceKeys& keys,
                                  const std::string& peerEd25519Hex, const std::string& method,
                                  const std::string& path, const std::string& text,
                                  std::size_t maxAnswerBytes) const
{
    const auto peerKey = crypto::fromHex(peerEd25519Hex, 32);
    if (!peerKey)
        throw PeerCallError(0, "No identity key is known for this peer");
    // The signature covers the path with its prefix, exactly as it goes out in the request.
    const auto target = prefix_ + path;
    const auto headers = SyncSignature::signRequest(keys, method, target, *peerKey, text,
                                                    SyncSignature::unixNow(), kSignatureContext);
    auto client = clientFor(origin_, timeout_);
    httplib::Request request;
    request.method = method;
    request.path = target;
    request.headers = devices::signatureHeaders(headers);
    if (method != "GET") {
        request.headers.emplace("Content-Type", "application/json");
        request.body = text;
    }
    const auto answer =
        boundedSend(*client, request, maxAnswerBytes, deadlineFor(maxAnswerBytes, timeout_));
    // Must precede throwIfCutOff, which would report the same flag as a general PeerCallError and
    // hide this case from callers that treat it apart.
    if (answer.tooLarge)
        throw PeerAnswerTooLarge();
    throwIfCutOff(answer, maxAnswerBytes);
    const auto& result = answer.result;
    const auto& answerBody = answer.body;
    // The check covers the status, the timestamp and the raw body, and ties them to this request
    // through its own signature. It runs before parsing and for every status, so a signed error
    // answer is returned to the caller, not thrown.
    if (!SyncSignature::verifyResponse(
            *peerKey, headers.signature, result->status,
            result->get_header_value(SyncSignature::kTimestampHeader), answerBody,
            result->get_header_value(SyncSignature::kSignatureHeader), kSignatureContext))
        throw PeerCallError(result->status, "The answer is not signed by the peer saved here");
    return {result->status, parseBody(answerBody)};
}

} // namespace vellumora::core::peers
