#include "core/peers/peer_exchange.h"

#include "core/account/profile_settings.h"
#include "core/base/bounded_answer.h"
#include "core/base/core_error.h"
#include "core/core_context.h"
#include "core/crypto/sodium_support.h"
#include "core/http/request_body.h"
#include "core/hub/hub_address.h"
#include "core/peers/peer_address.h"
#include "core/peers/peer_catalog_store.h"
#include "core/peers/peer_client.h"
#include "core/peers/peer_pinning.h"
#include "core/peers/peer_profile_store.h"
#include "core/peers/relay_library.h"
#include "core/relay/relay_inbox.h"
#include "core/relay/relay_mailbox_store.h"
#include "core/store/library/library_repository.h"
#include "core/store/library/notification_repository.h"
#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

#include <iostream>
#include <map>
#include <set>

namespace vellumora::core::peers {

namespace {

constexpr std::size_t kMaxTextBytes = 4096;
// Deposits the relay did not take are tried again after these waits, then given up.
constexpr std::array<int, 5> kOutboxRetrySeconds = {30, 120, 600, 1800, 3600};
// A relay answers a deposit with a few bytes of JSON, at once.
constexpr std::size_t kMaxRelayDepositAnswerBytes = 64u * 1024u;
constexpr auto kRelayDepositTime = std::chrono::seconds(30);

std::optional<std::string> optionalText(const Json& body, const char* key)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw http::HttpFailure::badRequest(std::string("\"") + key + "\" must be a text");
    auto text = it->get<std::string>();
    if (text.size() > kMaxTextBytes)
        throw http::HttpFailure::badRequest(std::string("\"") + key + "\" is too long");
    if (text.empty())
        return std::nullopt;
    return text;
}

std::optional<std::string> hexKey(const Json& body, const char* key)
{
    auto text = optionalText(body, key);
    if (text && !crypto::fromHex(*text, 32))
        throw http::HttpFailure::badRequest(std::string("\"") + key +
                                            "\" must be 64 hexadecimal digits");
    return text;
}

void notify(store::Database& db, const std::string& eventType, const std::string& category,
            const std::string& title, const std::optional<std::string>& body,
            const std::string& entityType, std::int64_t entityId, const std::string& dedupeKey)
{
    store::NewNotification n;
    n.eventType = eventType;
    n.category = category;
    n.title = title;
    n.body = body;
    n.entityType = entityType;
    n.entityId = std::to_string(entityId);
    n.dedupeKey = dedupeKey;
    store::NotificationRepository(db).add(n);
}

std::string peerName(const PeerRow& peer)
{
    return peer.displayName.value_or(peer.name);
}

// The ISBN and title of a body, with the optional book id of the lender's catalogue.
RequestedBook requestedBook(const Json& body)
{
    RequestedBook book;
    book.isbn = optionalText(body, "book_isbn");
    book.title = optionalText(body, "book_title").value_or("");
    const auto id = body.find("book_id");
    if (id != body.end() && !id->is_null()) {
        if (!id->is_number_integer())
            throw http::HttpFailure::badRequest("\"book_id\" must be a whole number");
        book.bookId = id->get<std::int64_t>();
    }
    if (!book.isbn && book.title.empty() && !book.bookId)
        throw http::HttpFailure::badRequest("A book needs \"book_isbn\", \"book_title\" or "
                                            "\"book_id\"");
    return book;
}

Json bookJson(const RequestedBook& book)
{
    Json body = Json::object();
    if (book.bookId)
        body["book_id"] = *book.bookId;
    if (book.isbn)
        body["book_isbn"] = *book.isbn;
    body["book_title"] = book.title;
    return body;
}

const PeerRow& requireReachable(const PeerRow& peer)
{
    if (peer.url.empty() || peer.url.rfind("relay://", 0) == 0)
        throw PeerCallError(0, "This peer has no address on the local network");
    if (!peer.ed25519PublicKey)
        throw PeerCallError(0, "No identity key is known for this peer");
    return peer;
}

} // namespace

ConnectionOffer ConnectionOffer::fromJson(const Json& body)
{
    if (!body.is_object())
        throw http::HttpFailure::badRequest("The body must be a JSON object");
    ConnectionOffer offer;
    offer.name = optionalText(body, "name").value_or("");
    if (offer.name.empty())
        throw http::HttpFailure::badRequest("\"name\" must be a text");
    if (const auto url = optionalText(body, "url"))
        offer.url = PeerAddress::normalise(*url).value_or("");
    offer.libraryUuid = optionalText(body, "library_uuid");
    offer.ed25519PublicKey = hexKey(body, "ed25519_public_key");
    offer.x25519PublicKey = hexKey(body, "x25519_public_key");
    // The relay values are one unit: all three from this offer, or none.
    auto relayUrl = optionalText(body, "relay_url");
    auto mailboxId = optionalText(body, "mailbox_id");
    auto token = optionalText(body, "relay_write_token");
    if (relayUrl && mailboxId) {
        // Write tokens go to this address: https, or http on this machine, like the hub's.
        if (const auto normalised = hub::acceptableRelayAddress(*relayUrl)) {
            offer.relayUrl = normalised;
            offer.mailboxId = mailboxId;
            offer.relayWriteToken = std::move(token);
        }
    }
    return offer;
}

std::string PeerExchange::ownName() const
{
    if (const auto name = CoreContext::instance().libraryName())
        return *name;
    if (const auto row = store::LibraryRepository(db()).current())
        return row->name;
    return "Vellumora User";
}

Json PeerExchange::ownPublicConfig() const
{
    const auto& keys = installation_.keys;
    return Json{{"library_uuid", keys ? Json(keys->identity().libraryUuid) : Json(nullptr)},
                {"ed25519_public_key",
                 keys ? Json(crypto::toHex(keys->ed25519().data(), 32)) : Json(nullptr)},
                {"x25519_public_key",
                 keys ? Json(crypto::toHex(keys->x25519().data(), 32)) : Json(nullptr)}};
}

Json PeerExchange::ownPublicProfile() const
{
    const auto avatar = account::ProfileSettings(db()).avatarConfig();
    return Json{{"name", ownName()}, {"avatar_config", avatar ? Json(*avatar) : Json(nullptr)}};
}

Json PeerExchange::ownConfigForMessage() const
{
    Json config = ownPublicConfig();
    const auto mailbox = relay::RelayMailboxStore(db()).load();
    if (mailbox) {
        config["relay_url"] = mailbox->relayUrl;
        config["mailbox_id"] = mailbox->mailboxId;
        config["relay_write_token"] = mailbox->writeToken.reveal();
    }
    return config;
}

Json PeerExchange::ownHandshakeAnswer() const
{
    Json answer = {{"status", "pending"}, {"name", ownName()}};
    const auto config = ownConfigForMessage();
    for (const auto& [key, value] : config.items())
        if (!value.is_null())
            answer[key] = value;
    return answer;
}

std::optional<std::int64_t> PeerExchange::receiveConnection(const ConnectionOffer& offer)
{
    PeerStore peers(db());
    requirePinnedKey(peers, offer.ed25519PublicKey, offer.libraryUuid);
    if (peers.findByIdentity(offer.ed25519PublicKey, offer.libraryUuid))
        return std::nullopt;
    if (installation_.keys &&
        offer.ed25519PublicKey == crypto::toHex(installation_.keys->ed25519().data(), 32))
        return std::nullopt; // ourselves
    NewPeer peer;
    peer.name = offer.name;
    peer.url = offer.url;
    peer.status = "pending";
    peer.connectionStatus = "pending";
    peer.libraryUuid = offer.libraryUuid;
    peer.ed25519PublicKey = offer.ed25519PublicKey;
    peer.x25519PublicKey = offer.x25519PublicKey;
    peer.relayUrl = offer.relayUrl;
    peer.mailboxId = offer.mailboxId;
    if (offer.relayWriteToken)
        peer.relayWriteToken.emplace(*offer.relayWriteToken);
    peer.keyExchangeDone = offer.ed25519PublicKey && offer.x25519PublicKey;
    const auto now = std::chrono::system_clock::now();
    const auto id =
        peers.addPending(peer, kMaxPendingPeers, store::utcText(now - kPendingPeerLifetime));
    if (!id)
        throw TooManyPendingPeers();
    // A burst of requests is announced once: the first stays the one unread notification.
    if (!store::NotificationRepository(db()).hasUnread("connection_request",
                                                       now - kConnectionBurst))
        notify(db(), "connection_request", "connections", offer.name + " wants to connect",
               offer.url.empty() ? std::nullopt : std::optional(offer.url), "peer", *id,
               "connection_request:" + offer.ed25519PublicKey.value_or(
                                           offer.libraryUuid.value_or(std::to_string(*id))));
    return id;
}

void PeerExchange::receivePublicProfile(const PeerClient& client, std::int64_t peerId)
{
    // The catalogue is what the sync is for: a profile that cannot be read leaves it as it is.
    try {
        const auto profile = client.publicProfile();
        if (profile)
            PeerProfileStore(db()).receiveProfile(peerId, nlohmann::json::parse(profile->dump()));
    } catch (const std::exception& e) {
        std::clog << "Profile of peer " << peerId << " not taken: " << e.what() << std::endl;
    }
}

std::size_t PeerExchange::pullCatalogue(const PeerRow& peer)
{
    requireReachable(peer);
    PeerClient client(peer.url, std::chrono::seconds(30));
    client.verifyIdentity(*peer.ed25519PublicKey);
    PeerCatalogStore copies(db());
    const auto cursor = copies.cursor(peer.id);
    if (!cursor || !pullChanges(client, peer.id, *cursor)) {
        std::optional<std::int64_t> fullCursor;
        const auto books = client.catalogue(fullCursor);
        copies.receiveFullCopyText(peer.id, books, fullCursor);
    }
    PeerStore(db()).touch(peer.id);
    receivePublicProfile(client, peer.id);
    announceWishlistMatches(peer);
    return copies.bookCount(peer.id);
}

void PeerExchange::announceWishlistMatches(const PeerRow& peer)
{
    // The wish list is short; the peer's copy is read once, whatever its size.
    const auto wanted = db().read([](SQLite::Database& c) {
        std::map<std::string, std::string> byIsbn;
        SQLite::Statement s(c, "SELECT trim(isbn), title FROM books WHERE reading_status = "
                               "'wanting' AND trim(ifnull(isbn, '')) <> ''");
        while (s.executeStep())
            byIsbn.emplace(s.getColumn(0).getString(), s.getColumn(1).getString());
        return byIsbn;
    });
    if (wanted.empty())
        return;
    const auto found = db().read([&](SQLite::Database& c) {
        std::set<std::string> isbns;
        SQLite::Statement s(c, "SELECT trim(json_extract(book_json, '$.isbn')) FROM "
                               "peer_catalog_books WHERE peer_id = ? AND "
                               "json_extract(book_json, '$.isbn') IS NOT NULL");
        s.bind(1, peer.id);
        while (s.executeStep()) {
            auto isbn = s.getColumn(0).getString();
            if (wanted.count(isbn))
                isbns.insert(std::move(isbn));
        }
        return isbns;
    });
    for (const auto& isbn : found) {
        store::NewNotification n;
        n.eventType = "wishlist_match";
        n.category = "discoveries";
        n.title = wanted.at(isbn);
        n.body = peerName(peer);
        n.entityType = "peer";
        n.entityId = std::to_string(peer.id) + ":" + isbn;
        // Once per book and peer, also after the notification was dismissed.
        n.dedupeKey = "wishlist_match:" + std::to_string(peer.id) + ":" + isbn;
        store::NotificationRepository(db()).add(n);
    }
}

bool PeerExchange::pullChanges(const PeerClient& client, std::int64_t peerId, std::int64_t cursor)
{
    // A peer that keeps saying "has more" without moving its cursor, or sends more than a whole
    // catalogue's worth of passes, gets a full fetch instead.
    constexpr int kMaxPasses = 50;
    PeerCatalogStore copies(db());
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        const auto delta = client.delta(cursor);
        if (!delta || delta->latestCursor < cursor)
            return false;
        if (delta->latestCursor == cursor) {
            if (delta->hasMore || !delta->operations.empty())
                return false;
            return true;
        }
        copies.receiveDelta(peerId, cursor, delta->latestCursor, delta->operations);
        if (copies.tryApplyDelta(peerId).rfind("applied:", 0) != 0)
            return false;
        cursor = delta->latestCursor;
        if (!delta->hasMore)
            return true;
    }
    return false;
}

std::pair<int, Json> PeerExchange::requestBook(const PeerRow& peer, const RequestedBook& book)
{
    PeerRequests requests(db());
    if (requests.pendingSent(peer.id, book))
        return {409, Json{{"error", "already_requested"}}};
    requireReachable(peer);
    const auto& keys = installation_.requireKeys();
    // The row exists first so that the lender can be given its id.
    const auto id = requests.recordSent(peer.id, std::nullopt, book, "pending");
    auto body = bookJson(book);
    body["request_id"] = id;
    PeerAnswer answer;
    try {
        answer = PeerClient(peer.url).signedPost(keys, *peer.ed25519PublicKey, "/api/peers/borrow",
                                                 body);
    } catch (...) {
        requests.remove(RequestDirection::Outgoing, id);
        throw;
    }
    if (answer.status == 409 || answer.status >= 300 || !answer.body.is_object()) {
        requests.remove(RequestDirection::Outgoing, id);
        const auto error = answer.body.is_object() && answer.body.contains("error")
                               ? answer.body["error"]
                               : Json("The peer answered " + std::to_string(answer.status));
        return {answer.status == 409 ? 409 : 502, Json{{"error", error}}};
    }
    const auto remoteId = answer.body.value("id", std::int64_t{0});
    const auto status = answer.body.value("status", std::string("pending"));
    db().write([&](SQLite::Database& c) {
        SQLite::Statement s(c, "UPDATE peer_borrow_requests SET remote_id = ?, status = ? "
                               "WHERE id = ?");
        s.bind(1, remoteId);
        s.bind(2, status);
        s.bind(3, id);
        s.exec();
    });
    PeerStore(db()).touch(peer.id);
    return {200,
            Json{{"id", id}, {"status", status}, {"message", "Request sent to " + peerName(peer)}}};
}

int PeerExchange::refreshSentRequests()
{
    PeerRequests requests(db());
    PeerStore peers(db());
    const auto waiting = requests.waitingSent();
    int changed = 0;
    for (std::size_t i = 0; i < waiting.size();) {
        const auto peerId = waiting[i].peerId;
        std::map<std::int64_t, std::int64_t> byRemote;
        Json ids = Json::array();
        for (; i < waiting.size() && waiting[i].peerId == peerId; ++i) {
            byRemote[waiting[i].remoteId] = waiting[i].id;
            ids.push_back(waiting[i].remoteId);
        }
        const auto peer = peers.find(peerId);
        if (!peer || peer->status != "active")
            continue;
        try {
            requireReachable(*peer);
            const auto answer = PeerClient(peer->url).signedPost(
                installation_.requireKeys(), *peer->ed25519PublicKey, "/api/peers/borrow/status",
                Json{{"ids", ids}});
            if (answer.status != 200 || !answer.body.contains("requests") ||
                !answer.body["requests"].is_array())
                continue;
            for (const auto& entry : answer.body["requests"]) {
                if (!entry.is_object() || !entry.contains("id") ||
                    !entry["id"].is_number_integer() || !entry.contains("status") ||
                    !entry["status"].is_string())
                    continue;
                const auto local = byRemote.find(entry["id"].get<std::int64_t>());
                if (local == byRemote.end())
                    continue;
                const auto status = entry["status"].get<std::string>();
                if (!requests.updateSent(local->second, status))
                    continue;
                ++changed;
                if (status == "accepted" || status == "rejected") {
                    const auto record = requests.find(RequestDirection::Outgoing, local->second);
                    const auto title = record ? (*record)["book_title"].get<std::string>() : "";
                    notify(db(), "borrow_" + status, "loans",
                           peerName(*peer) + (status == "accepted" ? " accepted" : " declined") +
                               " your request for " + title,
                           std::nullopt, "peer_request", local->second,
                           "borrow_" + status + ":" + std::to_string(local->second));
                }
            }
        } catch (const std::exception& e) {
            std::clog << "Peer request refresh failed for peer " << peerId << ": " << e.what()
                      << std::endl;
        }
    }
    return changed;
}

std::pair<int, Json> PeerExchange::offerLoan(const PeerRow& peer, const RequestedBook& book)
{
    if (!PeerRequests(db()).availableCopy(book))
        return {409, Json{{"error", "No available copies"}, {"notification_sent", false}}};
    bool sent = false;
    try {
        requireReachable(peer);
        const auto answer =
            PeerClient(peer.url).signedPost(installation_.requireKeys(), *peer.ed25519PublicKey,
                                            "/api/peers/offer", bookJson(book));
        sent = answer.status == 200;
    } catch (const std::exception& e) {
        std::clog << "Loan offer to peer " << peer.id << " not delivered: " << e.what()
                  << std::endl;
    }
    return {200, Json{{"success", true}, {"notification_sent", sent}}};
}

void PeerExchange::announceAcceptance(const PeerRow& peer)
{
    try {
        requireReachable(peer);
        PeerClient(peer.url).signedPost(installation_.requireKeys(), *peer.ed25519PublicKey,
                                        "/api/peers/accepted", Json::object());
    } catch (const std::exception& e) {
        std::clog << "Acceptance not delivered to peer " << peer.id << ": " << e.what()
                  << std::endl;
    }
}

std::pair<int, Json> PeerExchange::receiveBorrowRequest(const PeerRow& caller, const Json& body)
{
    const auto book = requestedBook(body);
    const auto remote = body.find("request_id");
    if (remote == body.end() || !remote->is_number_integer())
        throw http::HttpFailure::badRequest("\"request_id\" must be a whole number");
    try {
        const auto id = PeerRequests(db()).receive(caller.id, remote->get<std::int64_t>(), book);
        notify(db(), "borrow_request", "loans", peerName(caller) + " asks to borrow " + book.title,
               std::nullopt, "peer_request", id, "borrow_request:" + std::to_string(id));
        return {200, Json{{"id", id}, {"status", "pending"}}};
    } catch (const PeerRequests::AlreadyRequested& e) {
        return {409, Json{{"error", e.what()}}};
    }
}

Json PeerExchange::requestStatuses(const PeerRow& caller, const Json& body)
{
    std::vector<std::int64_t> ids;
    if (body.contains("ids") && body["ids"].is_array())
        for (const auto& id : body["ids"])
            if (id.is_number_integer() && ids.size() < 1000)
                ids.push_back(id.get<std::int64_t>());
    Json list = Json::array();
    for (const auto& [id, status] : PeerRequests(db()).statusesFor(caller.id, ids))
        list.push_back(Json{{"id", id}, {"status", status}});
    return Json{{"requests", list}};
}

std::pair<int, Json> PeerExchange::receiveLoanOffer(const PeerRow& caller, const Json& body)
{
    const auto book = requestedBook(body);
    notify(db(), "loan_offer", "loans", peerName(caller) + " offers to lend you " + book.title,
           book.isbn, "peer", caller.id,
           "loan_offer:" + std::to_string(caller.id) + ":" + book.isbn.value_or(book.title) + ":" +
               store::utcNowText());
    return {200, Json{{"success", true}}};
}

void PeerExchange::receiveAcceptance(const PeerRow& caller)
{
    notify(db(), "connection_accepted", "connections",
           peerName(caller) + " accepted your connection", std::nullopt, "peer", caller.id,
           "connection_accepted:" + std::to_string(caller.id));
}

// One delivery into the peer's mailbox: "" when the relay took it, "404" or "401" when it refused
// for good, another text for a failure worth another try.
std::string PeerExchange::attemptDeposit(std::int64_t peerId, const std::string& bytes)
{
    PeerStore peers(db());
    const auto peer = peers.find(peerId);
    // The token is opened only for the relay and mailbox it was stored with.
    const auto token = peer ? peers.relayWriteToken(peerId) : std::nullopt;
    if (!peer || !peer->relayUrl || !peer->mailboxId || !token)
        return "404";
    // Neither the peer's write token nor this library's own (in a connection request) travels in
    // clear to another machine.
    const auto relayUrl = hub::acceptableRelayAddress(*peer->relayUrl);
    if (!relayUrl)
        return "the peer's relay address is neither https nor on this machine";
    httplib::Client client(*relayUrl);
    client.set_connection_timeout(std::chrono::seconds(10));
    client.set_read_timeout(std::chrono::seconds(15));
    client.set_follow_location(false);
    httplib::Headers headers{{"Authorization", "Bearer " + token->reveal()}};
    // The relay is the peer's choice: only its status matters, and its answer is read no further
    // than a relay's short reply.
    const auto answer = boundedPost(
        client, "/api/relay/mailbox/" + hub::HubClient::encode(*peer->mailboxId) + "/messages",
        headers, bytes, "application/octet-stream", kMaxRelayDepositAnswerBytes,
        answerDeadline(kRelayDepositTime));
    for (auto& [name, value] : headers)
        sodium_memzero(value.data(), value.size());
    if (answer.late)
        return "the relay did not answer in time";
    if (answer.tooLarge)
        return "the relay's answer is larger than a relay's";
    const auto& result = answer.result;
    if (!result)
        return "relay unreachable";
    if (result->status >= 200 && result->status < 300)
        return "";
    if (result->status == 401)
        peers.markRelayTokenInvalid(peerId);
    if (result->status == 404 || result->status == 401)
        return std::to_string(result->status);
    return "relay answered " + std::to_string(result->status);
}

std::pair<int, Json> PeerExchange::depositConnectionRequest(const PeerRow& peer)
{
    if (!peer.relayUrl || !peer.mailboxId)
        return {400, Json{{"error", "This peer has no relay mailbox"}}};
    Json message = {{"type", "connection_request"}, {"name", ownName()}, {"url", ""}};
    const auto config = ownConfigForMessage();
    for (const auto& [key, value] : config.items())
        if (!value.is_null())
            message[key] = value;
    const auto bytes = message.dump();
    const auto outcome = attemptDeposit(peer.id, bytes);
    if (outcome.empty())
        return {200, Json{{"delivered", true}}};
    if (outcome == "404")
        return {404, Json{{"error", "peer_relay_mailbox_expired"}}};
    if (outcome == "401")
        return {401, Json{{"error", "The peer's relay refused its write token"}}};
    db().write([&](SQLite::Database& c) {
        SQLite::Statement s(c, "INSERT INTO peer_relay_outbox (peer_id, body, attempts, "
                               "next_attempt_at, last_error, created_at) "
                               "VALUES (?, ?, 1, ?, ?, ?)");
        const auto now = std::chrono::system_clock::now();
        s.bind(1, peer.id);
        s.bind(2, bytes.data(), static_cast<int>(bytes.size()));
        s.bind(3, store::utcText(now + std::chrono::seconds(kOutboxRetrySeconds[0])));
        s.bind(4, outcome);
        s.bind(5, store::utcText(now));
        s.exec();
    });
    return {202, Json{{"delivered", false}, {"pending", true}, {"error", outcome}}};
}

int PeerExchange::retryOutbox()
{
    struct Entry
    {
        std::int64_t id;
        std::int64_t peerId;
        std::string body;
        int attempts;
    };
    const auto due = db().read([&](SQLite::Database& c) {
        SQLite::Statement s(c, "SELECT id, peer_id, body, attempts FROM peer_relay_outbox "
                               "WHERE next_attempt_at <= ? ORDER BY id");
        s.bind(1, store::utcNowText());
        std::vector<Entry> out;
        while (s.executeStep())
            out.push_back({s.getColumn(0).getInt64(), s.getColumn(1).getInt64(),
                           std::string(static_cast<const char*>(s.getColumn(2).getBlob()),
                                       static_cast<std::size_t>(s.getColumn(2).getBytes())),
                           s.getColumn(3).getInt()});
        return out;
    });
    int delivered = 0;
    for (const auto& entry : due) {
        const auto outcome = attemptDeposit(entry.peerId, entry.body);
        const bool done = outcome.empty() || outcome == "404" || outcome == "401" ||
                          entry.attempts >= static_cast<int>(kOutboxRetrySeconds.size());
        db().write([&](SQLite::Database& c) {
            if (done) {
                SQLite::Statement s(c, "DELETE FROM peer_relay_outbox WHERE id = ?");
                s.bind(1, entry.id);
                s.exec();
                return;
            }
            const auto wait = kOutboxRetrySeconds[static_cast<std::size_t>(entry.attempts)];
            SQLite::Statement s(c, "UPDATE peer_relay_outbox SET attempts = attempts + 1, "
                                   "last_error = ?, next_attempt_at = ? WHERE id = ?");
            s.bind(1, outcome);
            s.bind(2,
                   store::utcText(std::chrono::system_clock::now() + std::chrono::seconds(wait)));
            s.bind(3, entry.id);
            s.exec();
        });
        if (outcome.empty())
            ++delivered;
    }
    return delivered;
}

void installPeerRelayHandlers()
{
    RelayLibrary::installHandlers();
    relay::RelayInbox::setHandler("connection_request", [](const relay::InboxMessage& message) {
        const auto body = Json::parse(message.body, nullptr, false);
        try {
            const auto offer = ConnectionOffer::fromJson(body);
            PeerExchange(devices::LocalInstallation::current()).receiveConnection(offer);
        } catch (const http::HttpFailure& e) {
            std::clog << "Relay connection request dropped: " << e.what() << std::endl;
        } catch (const PeerKeyChanged&) {
            std::clog << "Relay connection request dropped: a saved library has its UUID with "
                         "another key"
                      << std::endl;
        } catch (const TooManyPendingPeers& e) {
            std::clog << "Relay connection request dropped: " << e.what() << std::endl;
        }
        return true;
    });
}

} // namespace vellumora::core::peers
