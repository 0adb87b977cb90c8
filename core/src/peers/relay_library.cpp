/*
 * Lets two libraries read each other's catalogue through relay mailboxes, using signed request and
 * response messages. On the asking side, request registers a waiter under a random id, deposits
 * the message and reads its own mailbox until the answer or the deadline comes. On the answering
 * side, answerRequest checks sender and age, builds a manifest or page and deposits the reply for
 * the caller. takeResponse hands an incoming reply to its waiter through a map shared by the whole
 * process. installHandlers has to run first, as it ties both message types to their handlers.
 */
#include "core/peers/relay_library.h"

#include "core/account/network_switches.h"
#include "core/crypto/signed_message.h"
#include "core/crypto/sodium_support.h"
#include "core/devices/sync_signature.h"
#include "core/peers/catalog_journal.h"
#include "core/peers/peer_catalog_store.h"
#include "core/peers/peer_exchange.h"
#include "core/peers/peer_views.h"
#include "core/relay/relay_inbox.h"
#include "core/relay/relay_poller.h"
#include "core/relay/relay_service.h"

#include <sodium.h>

#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

namespace vellumora::core::peers {

namespace {

using namespace std::chrono_literals;

constexpr const char* kRequestType = "library_request";
constexpr const char* kResponseType = "library_response";
// A request older (or newer) than this is not answered.
constexpr std::int64_t kMaxRequestAgeSeconds = 600;
// The longest the own mailbox is read in one waiting read while an answer is awaited.
constexpr auto kReadChunk = 8s;
constexpr auto kProductionWait = 100s;

// Signing and opening both use this context together with the message type, so two libraries must
// hold the same value to understand each other.
constexpr std::string_view kSignatureContext = "vellumora-relay-library-v1";

std::string signedMessage(const devices::DeviceKeys& keys, const std::string& type,
                          const Json& payload)
{
    return crypto::SignedMessage::sign(
        kSignatureContext, type, keys.ed25519(),
        [&](std::string_view text) { return keys.sign(text); }, payload);
}

// The payload of a message whose signature is its sender's; nothing for anything else.
std::optional<crypto::SignedMessage::Opened> open(const std::string& body, const std::string& type)
{
    return crypto::SignedMessage::open(kSignatureContext, type, body);
}

std::string newRequestId()
{
    crypto::ensureSodium();
    std::array<std::uint8_t, 16> bytes{};
    // 16 random bytes give 32 hex characters, within the 64 that answerRequest accepts.
    randombytes_buf(bytes.data(), bytes.size());
    return crypto::toHex(bytes.data(), bytes.size());
}

// Requests of this process waiting for their answers.
struct Waiter
{
    std::string peerKey;
    std::optional<Json> answer;
};

struct Waiters
{
    // Guards the map and the answers in it, since a reply may be taken on another thread than the
    // one waiting.
    std::mutex mutex;
    std::condition_variable answered;
    std::map<std::string, Waiter> open;
};

Waiters& waiters()
{
    // Never deleted, so a thread still running while the process exits finds the mutex and map
    // intact.
    static auto* w = new Waiters();
    return *w;
}

// Whether this library lets others keep its catalogue ("allow_library_caching").
bool cachingAllowedHere(const devices::LocalInstallation& installation)
{
    return account::NetworkSwitches::read(*installation.database).allowLibraryCaching;
}

std::int64_t unixNow()
{
    return devices::SyncSignature::unixNow();
}

bool answerRequest(const relay::InboxMessage& message)
{
    const auto opened = open(message.body, kRequestType);
    if (!opened)
        return true; // unsigned or forged: dropped without an answer
    const auto installation = devices::LocalInstallation::current();
    const auto caller = PeerStore(*installation.database).findActiveByKey(opened->from);
    if (!caller)
        return true; // only active peers are answered
    const auto& p = opened->payload;
    // A missing time reads as 0 and so counts as far too old. A request 600 seconds off is still
    // answered, one 601 seconds off is dropped.
    const auto sentAt = p.value("sent_at", std::int64_t{0});
    const auto requestId = p.value("request_id", std::string());
    if (requestId.empty() || requestId.size() > 64 ||
        std::llabs(unixNow() - sentAt) > kMaxRequestAgeSeconds)
        return true;
    installation.database->write([&](SQLite::Database& c) {
        peer_views::record(c, caller->id, std::chrono::system_clock::now());
    });
    const auto type = p.value("request_type", std::string());
    Json answer;
    int status = 200;
    try {
        if (type == "manifest") {
            answer = RelayLibrary::manifest(installation);
        } else if (type == "page") {
            const auto cursor = p.contains("cursor") && p["cursor"].is_number_integer()
                                    ? std::max<std::int64_t>(0, p["cursor"].get<std::int64_t>())
                                    : 0;
            const auto limit = p.contains("limit") && p["limit"].is_number_integer()
                                   ? p["limit"].get<int>()
                                   : RelayLibrary::kMaxPageSize;
            answer = RelayLibrary::page(installation, cursor, limit);
        } else {
            status = 400;
            answer = {{"error", "Unknown request type"}};
        }
    } catch (const std::exception& e) {
        // A failure goes back as an answer, so the asking side learns of it instead of waiting for
        // its deadline.
        status = 500;
        answer = {{"error", e.what()}};
    }
    const auto reply = signedMessage(
        installation.requireKeys(), kResponseType,
        Json{{"request_id", requestId}, {"status", status}, {"body", std::move(answer)}});
    const auto outcome = PeerExchange(installation).attemptDeposit(caller->id, reply);
    // An empty outcome means the deposit succeeded. A failed one is only logged, and the asking
    // side then runs into its deadline.
    if (!outcome.empty())
        std::clog << "Relay library answer not delivered: " << outcome << std::endl;
    PeerStore(*installation.database).touch(caller->id);
    return true;
}

bool takeResponse(const relay::InboxMessage& message)
{
    const auto opened = open(message.body, kResponseType);
    if (!opened)
        return true;
    auto& w = waiters();
    {
        std::lock_guard lock(w.mutex);
        // A reply that comes after its request has ended finds no entry and is dropped.
        const auto it = w.open.find(opened->payload.value("request_id", std::string()));
        // Only the peer that was asked can answer.
        if (it == w.open.end() || it->second.peerKey != opened->from)
            return true;
        auto body = opened->payload.contains("body") ? opened->payload["body"] : Json(nullptr);
        it->second.answer =
            Json{{"status", opened->payload.value("status", 200)}, {"body", std::move(body)}};
    }
    w.answered.notify_all();
    return true;
}

} // namespace

std::chrono::milliseconds RelayLibrary::defaultWait()
{
    if (const char* text = std::getenv("VELLUMORA_RELAY_REPLY_WAIT_MS")) {
        char* end = nullptr;
        const auto ms = std::strtoll(text, &end, 10);
        // The whole text has to be a positive number: "5000" gives 5 seconds, "5s" and "0" fall
        // back to the default, and "250000" is capped at 100000.
        if (end != text && *end == '\0' && ms > 0)
            return std::chrono::milliseconds(std::min<long long>(ms, 100'000));
    }
    return kProductionWait;
}

Json RelayLibrary::manifest(const devices::LocalInstallation& installation)
{
    Json preview = Json::array();
    std::int64_t cursor = 0;
    const auto total = installation.database->read([&](SQLite::Database& c) {
        cursor = CatalogJournal::latestCursor(c);
        return CatalogJournal::forEachPublicBook(c, [&](std::string&& json) {
            preview.push_back(Json::parse(json, nullptr, false));
            return preview.size() < static_cast<std::size_t>(kPreviewBooks);
        });
    });
    // The hash is the journal's latest cursor as text, such as "cat-42" for 42, not a digest of
    // the books.
    return Json{{"library_uuid", installation.requireKeys().identity().libraryUuid},
                {"total_books", total},
                {"catalog_hash", "cat-" + std::to_string(cursor)},
                {"preview_books", std::move(preview)},
                {"allow_caching", cachingAllowedHere(installation)}};
}

Json RelayLibrary::page(const devices::LocalInstallation& installation, std::int64_t cursor,
                        int limit)
{
    // The limit may come straight from another library's request: 0 or a negative one becomes 1, a
    // large one kMaxPageSize.
    limit = std::clamp(limit, 1, kMaxPageSize);
    std::string books = "[";
    std::int64_t index = 0;
    std::int64_t taken = 0;
    const auto total = installation.database->read([&](SQLite::Database& c) {
        return CatalogJournal::forEachPublicBook(c, [&](std::string&& json) {
            if (index++ < cursor)
                return true;
            // The size check can end a page before the limit is reached, so a page may hold fewer
            // books than asked for.
            if (taken >= limit || books.size() + json.size() > kMaxAnswerBytes)
                return false;
            if (taken++ > 0)
                books.push_back(',');
            books += json;
            return true;
        });
    });
    books.push_back(']');
    Json answer{{"books", Json::parse(books, nullptr, false)}};
    // The cursor is a position in the public book list and moves by the books really taken, not by
    // the limit: cursor 100 with 20 taken gives 120 of 150. Once the list is used up the field is
    // left out, which marks the last page.
    const auto next = cursor + taken;
    if (next < static_cast<std::int64_t>(total))
        answer["next_cursor"] = next;
    answer["total_books"] = total;
    answer["allow_caching"] = cachingAllowedHere(installation);
    return answer;
}

std::pair<int, Json> RelayLibrary::request(const devices::LocalInstallation& installation,
                                           const PeerRow& peer, const std::string& requestType,
                                           std::optional<std::int64_t> cursor,
                                           std::optional<int> limit, std::chrono::milliseconds wait)
{
    // These checks run before a waiter is registered, so a refused request leaves nothing to clean
    // up. They also make sure that the peer's key and the own keys exist before both are
    // dereferenced below.
    if (requestType != "manifest" && requestType != "page")
        return {400, Json{{"error", "\"request_type\" must be \"manifest\" or \"page\""}}};
    if (peer.status != "active" || peer.connectionStatus == "pending")
        return {400, Json{{"error", "This library is not an active peer"}}};
    if (!peer.relayUrl || !peer.mailboxId || !peer.hasRelayWriteToken || !peer.ed25519PublicKey)
        return {400, Json{{"error", "This peer has no relay mailbox"}}};
    if (!installation.keys)
        return {409, Json{{"error", "This library has no identity yet"}}};
    // The answer comes back through the own mailbox, so without one the request could not be
    // answered.
    if (!relay::RelayService::location())
        return {409, Json{{"error", "This library has no relay mailbox"}}};

    const auto requestId = newRequestId();
    Json payload{{"request_id", requestId}, {"request_type", requestType}};
    if (cursor)
        payload["cursor"] = *cursor;
    if (limit)
        payload["limit"] = *limit;
    // The peer compares this with its own clock, so clocks more than 600 seconds apart lead to no
    // answer.
    payload["sent_at"] = unixNow();
    auto& w = waiters();
    {
        // Registered before the deposit, because another thread's mailbox read may bring the
        // answer before the deposit call returns.
        std::lock_guard lock(w.mutex);
        w.open[requestId] = Waiter{*peer.ed25519PublicKey, std::nullopt};
    }
    // Takes the answer and drops the entry under one lock, so a later reply finds no waiter.
    const auto forget = [&] {
        std::lock_guard lock(w.mutex);
        auto answer = std::move(w.open[requestId].answer);
        w.open.erase(requestId);
        return answer;
    };
    const auto outcome =
        PeerExchange(installation)
            .attemptDeposit(peer.id, signedMessage(*installation.keys, kRequestType, payload));
    if (!outcome.empty()) {
        forget();
        return {502, Json{{"error", "peer_unreachable"}, {"detail", outcome}}};
    }

    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Locks the mutex itself and must not be called while it is held; the wait below therefore
    // looks at the entry directly.
    const auto isAnswered = [&] {
        std::lock_guard lock(w.mutex);
        return w.open[requestId].answer.has_value();
    };
    while (!isAnswered()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - now);
        // Whole seconds are cut down first: 20.7 seconds left give a read of 8, while 0.4 left
        // become 0 and are raised to 1, so the last read may pass the deadline.
        const auto chunk = std::clamp(left, std::chrono::seconds(1), kReadChunk);
        // The read hands every message that arrived to its handler, this answer included.
        const auto read = relay::RelayPoller::instance().pollNow(chunk);
        if (isAnswered())
            break;
        if (read.error || !read.configured || std::chrono::steady_clock::now() - now < 500ms) {
            // The relay did not hold the read: wait here instead of asking again at once.
            std::unique_lock lock(w.mutex);
            // takeResponse ends this wait early when another thread's read brings the answer;
            // otherwise it lasts a second at most.
            w.answered.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + 1s),
                                  [&] { return w.open[requestId].answer.has_value(); });
        }
    }
    const auto answer = forget();
    if (!answer)
        return {504, Json{{"error", "The peer did not answer in time"}}};
    const auto status = answer->value("status", 200);
    // What the peer says about keeping its catalogue holds for what the application keeps of it.
    const auto& body = (*answer)["body"];
    // Only a successful answer with a true or false value changes the stored setting; otherwise it
    // stays as it was.
    if (status == 200 && body.is_object() && body.contains("allow_caching") &&
        body["allow_caching"].is_boolean())
        PeerCatalogStore(*installation.database)
            .setCachingAllowed(peer.id, body["allow_caching"].get<bool>());
    // The peer's own error code is not passed on: its 400 or 500 becomes 502, with its body kept.
    return {status == 200 ? 200 : 502, (*answer)["body"]};
}

void RelayLibrary::installHandlers()
{
    // One library plays both parts, answering the requests of others and taking the replies to its
    // own.
    relay::RelayInbox::setHandler(kRequestType, answerRequest);
    relay::RelayInbox::setHandler(kResponseType, takeResponse);
}

} // namespace vellumora::core::peers
