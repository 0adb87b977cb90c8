/*
 * Carries out what two libraries say to each other: connecting, copying a catalogue, asking for a
 * book and offering one. Connection, borrow and offer bodies pass through the small readers at the
 * top, which refuse bad input before anything is stored. A catalogue pull proves the peer's key,
 * tries the changes since the stored cursor and falls back to the whole catalogue. A sent borrow
 * request is recorded first, then settled by the lender's direct answer or later by
 * refreshSentRequests. What lasts is kept in the database, which the stores created in each call
 * share.
 */
#include "core/peers/peer_exchange.h"

#include "core/account/network_switches.h"
#include "core/account/profile_settings.h"
#include "core/base/bounded_answer.h"
#include "core/base/core_error.h"
#include "core/core_context.h"
#include "core/crypto/sodium_support.h"
#include "core/devices/sync_signature.h"
#include "core/http/request_body.h"
#include "core/hub/hub_address.h"
#include "core/peers/connection_proof.h"
#include "core/peers/peer_address.h"
#include "core/peers/peer_catalog_store.h"
#include "core/peers/peer_client.h"
#include "core/peers/peer_loans.h"
#include "core/peers/peer_pinning.h"
#include "core/peers/peer_profile_store.h"
#include "core/peers/relay_library.h"
#include "core/peers/search/catalogue_write_behind.h"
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

// Counted in bytes, not characters: 4096 bytes pass, 4097 are refused.
constexpr std::size_t kMaxTextBytes = 4096;
// The identity challenge of a library asking to connect waits this long for its answer.
constexpr auto kKeyCheckTime = std::chrono::seconds(3);
constexpr auto kCatalogueKeyCheckTime = std::chrono::seconds(5);

// A missing key, a null and an empty text all come back as none, so callers need no check for "".
// Another type or an overlong text refuses the whole request.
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

// The decoding is only a check of form: 32 bytes, written as 64 digits. The text itself is
// returned as it was sent.
std::optional<std::string> hexKey(const Json& body, const char* key)
{
    auto text = optionalText(body, key);
    if (text && !crypto::fromHex(*text, 32))
        throw http::HttpFailure::badRequest(std::string("\"") + key +
                                            "\" must be 64 hexadecimal digits");
    return text;
}

// The events the interface words itself name only what they are about, and the interface makes
// the sentence in its language: the title is the other library of a connection (requested,
// accepted or made at once) and the book of a borrow request or a loan offer, the body the
// library that asks for it or offers it. Other events carry their sentence in the title.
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

// The display name, when there is one, wins over the peer's name.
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
        // A number written with a fraction is refused even when it is whole: 12 passes, 12.0 does
        // not.
        if (!id->is_number_integer())
            throw http::HttpFailure::badRequest("\"book_id\" must be a whole number");
        book.bookId = id->get<std::int64_t>();
    }
    // One of the three is enough. The title is "" rather than none when it is missing, hence the
    // different test.
    if (!book.isbn && book.title.empty() && !book.bookId)
        throw http::HttpFailure::badRequest("A book needs \"book_isbn\", \"book_title\" or "
                                            "\"book_id\"");
    return book;
}

// Writes the keys that requestedBook reads on the other side. The title is written even when it is
// "", which the reader takes as missing.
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

} // namespace

// Must run before `*peer.ed25519PublicKey` is read on a direct call, since it throws when there is
// no key. It returns its argument, so the reference lives no longer than the row passed in. Status
// 0 puts these refusals with the peers that did not answer.
const PeerRow& requireReachable(const PeerRow& peer)
{
    if (peer.url.empty() || peer.url.rfind("relay://", 0) == 0)
        throw PeerCallError(0, "This peer has no address on the local network");
    if (!peer.ed25519PublicKey)
        throw PeerCallError(0, "No identity key is known for this peer");
    return peer;
}

// Throws a bad request for a body without a name or with a malformed field; an unacceptable
// address does not refuse the offer, it is left out.
ConnectionOffer ConnectionOffer::fromJson(const Json& body)
{
    if (!body.is_object())
        throw http::HttpFailure::badRequest("The body must be a JSON object");
    ConnectionOffer offer;
    offer.name = optionalText(body, "name").value_or("");
    if (offer.name.empty())
        throw http::HttpFailure::badRequest("\"name\" must be a text");
    // An address that cannot be normalised becomes "", as if none had been sent. keyProven then
    // has nowhere to send a challenge.
    if (const auto url = optionalText(body, "url"))
        offer.url = PeerAddress::normalise(*url).value_or("");
    offer.libraryUuid = optionalText(body, "library_uuid");
    offer.ed25519PublicKey = hexKey(body, "ed25519_public_key");
    offer.x25519PublicKey = hexKey(body, "x25519_public_key");
    // The relay values are one unit: all three from this offer, or none.
    auto relayUrl = optionalText(body, "relay_url");
    auto mailboxId = optionalText(body, "mailbox_id");
    auto token = optionalText(body, "relay_write_token");
    // The address and the mailbox id decide: without both of them a token is dropped, while the
    // token itself may be missing.
    if (relayUrl && mailboxId) {
        // Write tokens go to this address: https, or http on this machine, like the hub's.
        if (const auto normalised = hub::acceptableRelayAddress(*relayUrl)) {
            offer.relayUrl = normalised;
            offer.mailboxId = mailboxId;
            offer.relayWriteToken = std::move(token);
        }
    }
    // The proof is checked against the body as received and the present time, so it has to happen
    // here, where the body is still at hand. Without a key there is nothing to check it against.
    offer.signedByItsKey =
        offer.ed25519PublicKey && connection_proof::holds(body, devices::SyncSignature::unixNow());
    return offer;
}

// Leaves the status fields to receiveConnection, which decides between pending and connected. The
// key exchange counts as done when both public keys came with the offer.
NewPeer ConnectionOffer::toNewPeer() const
{
    NewPeer peer;
    peer.name = name;
    peer.url = url;
    peer.libraryUuid = libraryUuid;
    peer.ed25519PublicKey = ed25519PublicKey;
    peer.x25519PublicKey = x25519PublicKey;
    peer.relayUrl = relayUrl;
    peer.mailboxId = mailboxId;
    if (relayWriteToken)
        peer.relayWriteToken.emplace(*relayWriteToken);
    peer.keyExchangeDone = ed25519PublicKey && x25519PublicKey;
    return peer;
}

// Returns the id of the new row, or none when nothing was added because the library is already
// known or is this one. A full list of pending requests ends in TooManyPendingPeers.
std::optional<std::int64_t> PeerExchange::receiveConnection(const ConnectionOffer& offer)
{
    PeerStore peers(db());
    // Its result is not used, so it can stop the offer only by throwing. It has to come before the
    // lookup, which would otherwise answer "already known" first.
    requirePinnedKey(peers, offer.ed25519PublicKey, offer.libraryUuid);
    if (peers.findByIdentity(offer.ed25519PublicKey, offer.libraryUuid))
        return std::nullopt;
    if (installation_.keys &&
        offer.ed25519PublicKey == crypto::toHex(installation_.keys->ed25519().data(), 32))
        return std::nullopt; // ourselves
    NewPeer peer = offer.toNewPeer();
    peer.status = "pending";
    peer.connectionStatus = "pending";
    const auto now = std::chrono::system_clock::now();
    // The order of the test matters: keyProven may call the other library and wait for it, so it
    // is skipped when the user validates connections. With validation on, even a proven key leaves
    // the request pending.
    if (!account::NetworkSwitches::read(db()).connectionValidation && keyProven(offer)) {
        peer.status = "active";
        peer.connectionStatus = "connected";
        const auto id = peers.add(peer);
        notify(db(), "peer_connected", "connections", offer.name,
               offer.url.empty() ? std::nullopt : std::optional(offer.url), "peer", id,
               "peer_connected:" + std::to_string(id));
        return id;
    }
    // The last argument is the cut-off time for old pending rows, the present less their lifetime.
    // No id back means that the limit is reached.
    const auto id =
        peers.addPending(peer, kMaxPendingPeers, store::utcText(now - kPendingPeerLifetime));
    if (!id)
        throw TooManyPendingPeers();
    // A burst of requests is announced once: the first stays the one unread notification.
    if (!store::NotificationRepository(db()).hasUnread("connection_request",
                                                       now - kConnectionBurst))
        notify(db(), "connection_request", "connections", offer.name,
               offer.url.empty() ? std::nullopt : std::optional(offer.url), "peer", *id,
               "connection_request:" + offer.ed25519PublicKey.value_or(
                                           offer.libraryUuid.value_or(std::to_string(*id))));
    return id;
}

// Goes from the cheapest test to the dearest: no key fails at once, a signed offer passes without
// a call, and otherwise the library at the offered address is challenged. A failed challenge is
// not an error for the caller, the request just waits as pending.
bool PeerExchange::keyProven(const ConnectionOffer& offer)
{
    if (!offer.ed25519PublicKey)
        return false;
    if (offer.signedByItsKey)
        return true;
    if (offer.url.empty())
        return false;
    try {
        const auto uuid =
            PeerClient(offer.url, kKeyCheckTime).verifyIdentity(*offer.ed25519PublicKey);
        // A proven key is not enough when the offer also names a library: the UUID signed with the
        // challenge must be the same one. An offer without a UUID passes on the key alone.
        return !offer.libraryUuid || uuid == *offer.libraryUuid;
    } catch (const std::exception& e) {
        std::clog << "Connection request of " << offer.name << " waits: " << e.what() << std::endl;
        return false;
    }
}

void PeerExchange::receivePublicProfile(const PeerClient& client, std::int64_t peerId)
{
    // The catalogue is what the sync is for: a profile that cannot be read leaves it as it is.
    try {
        // None means that the peer serves no profile, and what is stored for it stays untouched.
        const auto profile = client.publicProfile();
        if (profile)
            storePublicProfile(peerId, *profile);
    } catch (const std::exception& e) {
        std::clog << "Profile of peer " << peerId << " not taken: " << e.what() << std::endl;
    }
}

void PeerExchange::storePublicProfile(std::int64_t peerId, const Json& profile)
{
    try {
        // The answer is an ordered_json and the store takes a plain json, so it goes through text.
        // Writing it out throws on text that is not valid UTF-8, which is why the conversion is
        // inside the try.
        PeerProfileStore(db()).receiveProfile(peerId, nlohmann::json::parse(profile.dump()));
    } catch (const std::exception& e) {
        std::clog << "Profile of peer " << peerId << " not taken: " << e.what() << std::endl;
    }
}

// Returns a client for an address that has just proven the peer's key. The catalogue calls
// themselves are not signed, so this proof is what ties their answers to the peer.
PeerClient PeerExchange::catalogueClient(const PeerRow& peer)
{
    // Comes before anything is read from the copy: pullCatalogue takes the cursor only after this
    // has returned.
    CatalogueWriteBehind::waitFor(db(), peer.id);
    requireReachable(peer);
    // The key is proven within what the application gives a library to answer; only the
    // catalogue itself (tens of megabytes) is given longer.
    PeerClient(peer.url, kCatalogueKeyCheckTime).verifyIdentity(*peer.ed25519PublicKey);
    return PeerClient(peer.url, std::chrono::seconds(30));
}

// Returns the number of books the peer has, from the stored copy or, when no copy may be kept,
// from the answer itself. A failure to reach the peer or to read its catalogue is thrown to the
// caller.
std::size_t PeerExchange::pullCatalogue(const PeerRow& peer)
{
    const auto client = catalogueClient(peer);
    PeerCatalogStore copies(db());
    std::size_t count = 0;
    // A peer that has not said anything about copies yet counts as allowing them.
    bool cachingAllowed = copies.cachingAllowed(peer.id).value_or(true);
    const auto cursor = copies.cursor(peer.id);
    // Changes are asked for only when a copy is allowed and has a cursor to start from. A refusal
    // noted earlier leads to the full fetch, whose answer decides anew whether a copy may be kept.
    // pullChanges may itself turn cachingAllowed off before it returns false.
    if (!cachingAllowed || !cursor || !pullChanges(client, peer.id, *cursor, cachingAllowed)) {
        std::optional<std::int64_t> fullCursor;
        const auto books = client.catalogue(fullCursor, &cachingAllowed);
        // Stored for a refusal too, so that the next pull does not ask for changes to a copy that
        // may not be kept.
        copies.setCachingAllowed(peer.id, cachingAllowed);
        if (cachingAllowed)
            copies.receiveFullCopyText(peer.id, books, fullCursor);
        else
            count = books.size();
    }
    PeerStore(db()).touch(peer.id);
    receivePublicProfile(client, peer.id);
    // The matches are looked up in the stored copy, so there is nothing to compare without one.
    // The count is read back because a pull of changes does not know the total.
    if (cachingAllowed) {
        announceWishlistMatches(peer);
        count = copies.bookCount(peer.id);
    }
    return count;
}

// Compares ISBNs as trimmed text, with no other normalising. The wish list is read into memory
// first and the peer's books are streamed past it, so only the matches are held.
void PeerExchange::announceWishlistMatches(const PeerRow& peer)
{
    // The wish list is short; the peer's copy is read once, whatever its size.
    const auto wanted = db().read([](SQLite::Database& c) {
        // When two wanted books share an ISBN, emplace keeps the title read first.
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
        // A set, so that several copies of a book in the peer's catalogue lead to one
        // notification.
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

// True means that the stored copy has caught up with the peer. False asks the caller for a full
// fetch; passes applied before that stay applied until the full copy is received.
bool PeerExchange::pullChanges(const PeerClient& client, std::int64_t peerId, std::int64_t cursor,
                               bool& cachingAllowed)
{
    // A peer that keeps saying "has more" without moving its cursor, or sends more than a whole
    // catalogue's worth of passes, gets a full fetch instead.
    constexpr int kMaxPasses = 50;
    PeerCatalogStore copies(db());
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        const auto delta = client.delta(cursor);
        // A peer that no longer lets its catalogue be kept is read whole, and kept nowhere.
        if (delta && !delta->cachingAllowed)
            cachingAllowed = false;
        // A latest cursor behind ours cannot continue our copy: if we hold 40 and the peer says
        // 12, its numbering is not the one we followed.
        if (!delta || !delta->cachingAllowed || delta->latestCursor < cursor)
            return false;
        // With 40 on both sides, an empty answer means up to date. Operations or "has more" at an
        // unmoved cursor contradict that, and asking again from 40 could go on without end.
        if (delta->latestCursor == cursor) {
            if (delta->hasMore || !delta->operations.empty())
                return false;
            return true;
        }
        // The delta is stored first and then applied from the store. The result is a text, and
        // anything that does not begin with "applied:" counts as a failure.
        copies.receiveDelta(peerId, cursor, delta->latestCursor, delta->operations);
        if (copies.tryApplyDelta(peerId).rfind("applied:", 0) != 0)
            return false;
        // Moves only after the changes were applied. From 40 with a latest cursor of 55 and more
        // to come, the next pass asks for what follows 55.
        cursor = delta->latestCursor;
        if (!delta->hasMore)
            return true;
    }
    return false;
}

// Returns the status and body for the caller's own HTTP answer. A request that the peer refuses or
// that fails on the way leaves no row, so it can be made again; one handed to the relay stays
// pending.
std::pair<int, Json> PeerExchange::requestBook(const PeerRow& peer, const RequestedBook& book)
{
    PeerRequests requests(db());
    if (requests.pendingSent(peer.id, book))
        return {409, Json{{"error", "already_requested"}}};
    const bool relayOnly = !peer.hasNetworkAddress();
    if (relayOnly && !peer.hasRelayMailbox())
        requireReachable(peer); // says why neither way is open
    // Asked for before the row is recorded, so that a throw here leaves no request behind.
    const auto& keys = installation_.requireKeys();
    // The row exists first so that the lender can be given its id.
    const auto id = requests.recordSent(peer.id, std::nullopt, book, "pending");
    auto body = bookJson(book);
    // The lender sends this id back with its decision, which is how refreshSentRequests finds the
    // row.
    body["request_id"] = id;
    // Adds the message kind to the shared body, since a mailbox has no path to tell messages
    // apart. An undelivered message is no failure here: the answer is still 200, with "delivered"
    // false, and the row stays pending.
    const auto throughRelay = [&] {
        body["kind"] = "borrow_request";
        const bool delivered = PeerLoans(installation_).send(peer, body);
        return std::pair<int, Json>{200, Json{{"id", id},
                                              {"status", "pending"},
                                              {"delivered", delivered},
                                              {"message", "Request sent to " + peerName(peer)}}};
    };
    if (relayOnly)
        return throughRelay();
    PeerAnswer answer;
    try {
        answer = PeerClient(peer.url).signedPost(keys, *peer.ed25519PublicKey, "/api/peers/borrow",
                                                 body);
    } catch (const PeerCallError& e) {
        // Not reachable on the network just now: its relay mailbox takes the request.
        if (e.status == 0 && peer.hasRelayMailbox())
            return throughRelay();
        // The row has to go before the error is passed on, or pendingSent would refuse the next
        // attempt as already requested.
        requests.remove(RequestDirection::Outgoing, id);
        throw;
    } catch (...) {
        requests.remove(RequestDirection::Outgoing, id);
        throw;
    }
    // A 409 is passed on as it is, any other refusal becomes 502: a peer's 403 gives 502 with the
    // peer's own error text. A 200 whose body is not an object ends here too, as "The peer
    // answered 200".
    if (answer.status == 409 || answer.status >= 300 || !answer.body.is_object()) {
        requests.remove(RequestDirection::Outgoing, id);
        const auto error = answer.body.is_object() && answer.body.contains("error")
                               ? answer.body["error"]
                               : Json("The peer answered " + std::to_string(answer.status));
        return {answer.status == 409 ? 409 : 502, Json{{"error", error}}};
    }
    const auto remoteId = answer.body.value("id", std::int64_t{0});
    const auto status = answer.body.value("status", std::string("pending"));
    // The lender's own id is kept beside ours, for lenders whose later status answers name the
    // request by that id alone.
    db().write([&](SQLite::Database& c) {
        SQLite::Statement s(c, "UPDATE peer_borrow_requests SET remote_id = ? WHERE id = ?");
        s.bind(1, remoteId);
        s.bind(2, id);
        s.exec();
    });
    // A lender that approves loans by itself answers with the loan.
    if (status == "accepted")
        PeerLoans(installation_).applyDecision(peer, id, answer.body);
    else
        requests.updateSent(id, status);
    PeerStore(db()).touch(peer.id);
    return {200,
            Json{{"id", id}, {"status", status}, {"message", "Request sent to " + peerName(peer)}}};
}

// Returns how many requests changed. Requests are asked about in one call per run of rows of the
// same peer, and a peer that fails is logged and passed over so that the others still get their
// turn.
int PeerExchange::refreshSentRequests()
{
    PeerRequests requests(db());
    PeerStore peers(db());
    PeerLoans loans(installation_);
    // Messages about loans that waited for a peer go first: the answers may depend on them.
    loans.deliverWaiting();
    const auto waiting = requests.waitingSent();
    int changed = 0;
    // The inner loop moves i past the rows of one peer, so the outer loop has no step of its own
    // and each "continue" below goes on with the next peer. Rows of a peer that are not next to
    // each other would be asked about in separate calls.
    for (std::size_t i = 0; i < waiting.size();) {
        const auto peerId = waiting[i].peerId;
        std::map<std::int64_t, std::int64_t> byRemote;
        Json ids = Json::array();
        Json ownIds = Json::array();
        for (; i < waiting.size() && waiting[i].peerId == peerId; ++i) {
            ownIds.push_back(waiting[i].id);
            // If our request 5 is the lender's 17, byRemote[17] is 5, ids holds 17 and ownIds
            // holds 5. A request the lender has not numbered yet is asked about by our id alone.
            if (waiting[i].remoteId) {
                byRemote[*waiting[i].remoteId] = waiting[i].id;
                ids.push_back(*waiting[i].remoteId);
            }
        }
        const auto peer = peers.find(peerId);
        if (!peer || peer->status != "active")
            continue;
        try {
            if (!peer->hasNetworkAddress() && peer->hasRelayMailbox()) {
                // The lender answers through the relay, each decision a message of its own.
                loans.send(*peer, Json{{"kind", "loan_status_query"}, {"request_ids", ownIds}});
                // Nothing is counted as changed here, as the decisions come in later.
                continue;
            }
            requireReachable(*peer);
            const auto answer = PeerClient(peer->url).signedPost(
                installation_.requireKeys(), *peer->ed25519PublicKey, "/api/peers/borrow/status",
                Json{{"ids", ids}, {"request_ids", ownIds}});
            // A body that is not an object fails the contains test, so it is passed over without
            // an exception.
            if (answer.status != 200 || !answer.body.contains("requests") ||
                !answer.body["requests"].is_array())
                continue;
            for (const auto& entry : answer.body["requests"]) {
                if (!entry.is_object() || !entry.contains("status") || !entry["status"].is_string())
                    continue;
                // The lender names the request by this library's id, with what it decided.
                if (entry.contains("request_id") && entry["request_id"].is_number_integer()) {
                    if (loans.applyDecision(*peer, entry["request_id"].get<std::int64_t>(), entry))
                        ++changed;
                    // Reached whether or not the decision changed anything, so that an entry with
                    // both ids is not applied a second time below.
                    continue;
                }
                if (!entry.contains("id") || !entry["id"].is_number_integer())
                    continue;
                // For answers that carry the lender's id alone. Ids we did not ask about are
                // ignored.
                const auto local = byRemote.find(entry["id"].get<std::int64_t>());
                if (local == byRemote.end())
                    continue;
                const auto status = entry["status"].get<std::string>();
                if (requests.updateSent(local->second, status))
                    ++changed;
            }
        } catch (const std::exception& e) {
            std::clog << "Peer request refresh failed for peer " << peerId << ": " << e.what()
                      << std::endl;
        }
    }
    return changed;
}

// Answers 409 when no copy is free, either at the first look or when the offer itself finds none.
// No notification is made on this side.
std::pair<int, Json> PeerExchange::offerLoan(const PeerRow& peer, const RequestedBook& book)
{
    const auto copy = PeerRequests(db()).availableCopy(book);
    if (!copy)
        return {409, Json{{"error", "No available copies"}, {"notification_sent", false}}};
    // The other library is told which book by its title too (the caller names it by id or ISBN).
    RequestedBook offered = book;
    // The title is read from the copy that was picked, which works whether the caller gave an id
    // or an ISBN.
    if (offered.title.empty())
        offered.title = db().read([&](SQLite::Database& c) {
            SQLite::Statement s(c, "SELECT b.title FROM copies c JOIN books b ON b.id = c.book_id "
                                   "WHERE c.id = ?");
            s.bind(1, *copy);
            return s.executeStep() ? s.getColumn(0).getString() : std::string();
        });
    // Through the loan outbox: directly, else through the peer's relay mailbox, else later.
    const auto status = PeerLoans(installation_).offer(peer, bookJson(offered), *copy);
    if (status.is_null())
        return {409, Json{{"error", "No available copies"}, {"notification_sent", false}}};
    // Success means not refused, so an offer that still waits for the peer gives "success" true
    // and "notification_sent" false.
    Json answer{{"success", status["status"] != "refused"},
                {"notification_sent", status["status"] == "delivered"},
                {"offer", status}};
    return {200, answer};
}

// The body is checked in full before the request is recorded, so a malformed one leaves no row and
// no notification.
std::pair<int, Json> PeerExchange::receiveBorrowRequest(const PeerRow& caller, const Json& body)
{
    const auto book = requestedBook(body);
    const auto remote = body.find("request_id");
    if (remote == body.end() || !remote->is_number_integer())
        throw http::HttpFailure::badRequest("\"request_id\" must be a whole number");
    PeerRequests requests(db());
    std::int64_t id = 0;
    try {
        id = requests.receive(caller.id, remote->get<std::int64_t>(), book);
    } catch (const PeerRequests::AlreadyRequested& e) {
        // The borrower's requestBook takes this 409 as a refusal, removes its new row and passes
        // the 409 on.
        return {409, Json{{"error", e.what()}}};
    }
    notify(db(), "borrow_request", "loans",
           book.title.empty() ? book.isbn.value_or("") : book.title, peerName(caller),
           "peer_request", id, "borrow_request:" + std::to_string(id));
    PeerLoans loans(installation_);
    auto record = *requests.find(RequestDirection::Incoming, id);
    // The record was read before the decision, so it is read again when one was made; the answer
    // would otherwise still say "pending".
    if (record["status"] == "pending" && loans.decideByItself(id))
        record = *requests.find(RequestDirection::Incoming, id);
    // The id and status are set last, over anything decisionOf gave under those names, because
    // requestBook on the other side reads exactly these two.
    auto answer = loans.decisionOf(record);
    answer["id"] = id;
    answer["status"] = record["status"];
    return {200, answer};
}

// Answers both ways of asking in one list: first by the borrower's ids, then by ours for requests
// not covered yet. The caller's id goes into the second lookup, which ties it to that library's
// requests.
Json PeerExchange::requestStatuses(const PeerRow& caller, const Json& body)
{
    // Asked by the borrower's own ids: the decisions with what the borrower needs of them.
    auto answer = PeerLoans(installation_)
                      .decisionsFor(caller, body.contains("request_ids") ? body["request_ids"]
                                                                         : Json::array());
    std::set<std::int64_t> answered;
    for (const auto& entry : answer["requests"])
        answered.insert(entry["id"].get<std::int64_t>());
    std::vector<std::int64_t> ids;
    // Ids that are not whole numbers or are already answered do not count towards the limit. Of
    // 1200 new ids the first 1000 are looked up and the rest are left out without an error.
    if (body.contains("ids") && body["ids"].is_array())
        for (const auto& id : body["ids"])
            if (id.is_number_integer() && ids.size() < 1000 &&
                !answered.contains(id.get<std::int64_t>()))
                ids.push_back(id.get<std::int64_t>());
    // These entries have no "request_id", which sends the borrower's refresh to its lookup by the
    // lender's id.
    for (const auto& [id, status] : PeerRequests(db()).statusesFor(caller.id, ids))
        answer["requests"].push_back(Json{{"id", id}, {"status", status}});
    return answer;
}

// The offer is kept as a notification and nothing else; no loan is recorded here.
std::pair<int, Json> PeerExchange::receiveLoanOffer(const PeerRow& caller, const Json& body)
{
    const auto book = requestedBook(body);
    // An offer that names itself is shown once however often it arrives (a retry, both ways).
    const auto offerId = body.find("offer_id");
    // Offer 12 from peer 7 gives the key "loan_offer:7:12" each time it arrives. Without an offer
    // id the present time is part of the key, so a later repeat counts as a new offer.
    const auto once = offerId != body.end() && offerId->is_number_integer()
                          ? std::to_string(offerId->get<std::int64_t>())
                          : book.isbn.value_or(book.title) + ":" + store::utcNowText();
    notify(db(), "loan_offer", "loans", book.title.empty() ? book.isbn.value_or("") : book.title,
           peerName(caller), "peer", caller.id,
           "loan_offer:" + std::to_string(caller.id) + ":" + once);
    return {200, Json{{"success", true}}};
}

// Announces the acceptance without changing the peer's row. The key holds the peer's id alone, so
// a repeated acceptance carries the same one.
void PeerExchange::receiveAcceptance(const PeerRow& caller)
{
    notify(db(), "connection_accepted", "connections", peerName(caller), std::nullopt, "peer",
           caller.id, "connection_accepted:" + std::to_string(caller.id));
}

} // namespace vellumora::core::peers
