// The saved peers and the borrow requests exchanged with them, on the local API (loopback only):
//
//   GET    /api/peers                          {"data": [peer record]}
//   POST   /api/peers/connect                  saves a peer the user connected to (or updates
//                                              the one with the same key or library UUID under
//                                              the pinning rules of peers/peer_pinning.h: only
//                                              once it signed a fresh challenge of ours, else 409
//                                              and nothing changes); 409 {"error":
//                                              "peer_key_changed", "peer_id"} when a saved
//                                              library has the UUID with another key
//   PUT    /api/peers/<id>/status              {"status"}; "active" accepts a pending request
//   PUT    /api/peers/<id>/url                 {"url", "library_uuid"?}; a new address or UUID
//                                              only after the identity challenge (403 otherwise);
//                                              the loan messages that wait for it go at once
//   PATCH  /api/peers/<id>/display-name        {"display_name"}; "" removes the caption
//   DELETE /api/peers/<id>
//   POST   /api/peers/auto_approve_all         accepts every pending peer; {"approved",
//                                              "unreached": [{"id", "name"}]} within seconds
//   POST   /api/peers/<id>/connection_request  deposits this library's connection request in the
//                                              peer's relay mailbox
//   POST   /api/peers/sync_by_url              {"url"}: pulls the catalogue of the active peer
//                                              saved with that address
//   GET    /api/peers/requests[/outgoing]      borrow requests received / sent (lists)
//   POST   /api/peers/requests/outgoing/sync   asks the lenders how the sent requests stand
//   PUT    /api/peers/requests/<id>            {"status", "loan_duration_days"?} on a received
//                                              request; the borrower is told (PeerLoans)
//   DELETE /api/peers/requests/<id>, /api/peers/requests/outgoing/<id>
//   POST   /api/peers/request                  {"peer_id", "book_isbn", "book_title"}
//   POST   /api/peers/request_by_url           {"peer_url", "book_isbn", "book_title"}; a peer
//                                              reached by relay is "relay://" + its mailbox
//   POST   /api/peers/<id>/offer-loan          {"book_id"?, "book_isbn"?}
//
// Peer records never carry the peer's relay write token (only whether one is stored).

#include "core/base/json_or_null.h"
#include "core/base/json_reply.h"
#include "core/core_context.h"
#include "core/http/peers/peer_call_answer.h"
#include "core/http/request_body.h"
#include "core/http/route_table.h"
#include "core/peers/peer_address.h"
#include "core/peers/peer_client.h"
#include "core/peers/peer_exchange.h"
#include "core/peers/peer_loans.h"
#include "core/peers/peer_pinning.h"
#include "core/store/sql/record_errors.h"
#include "core/store/sql/sql_values.h"

#include <charconv>
#include <iostream>

using namespace vellumora::core;
using http::HttpFailure;
using http::replyError;
using http::replyJson;
using Json = nlohmann::ordered_json;

namespace {

using vellumora::core::http::orNull;

// Handlers here turn local HTTP requests into calls on the peer store, the peer exchange and the
// loan code, and answer with JSON. Each route's work runs inside answerPeers, and refusals leave
// it as thrown HttpFailure values. A handler usually takes the id with pathNumber, reads the body
// through RequestBody, loads the row with requirePeer, makes its change and reads the row again
// for the answer. The file keeps no state of its own: handlers share the database of CoreContext.
// Order matters where a peer is involved: identity is checked before a row changes, and
// acceptances are announced only after they are stored.
Json peerJson(const peers::PeerRow& p)
{
    // Optional columns pass through orNull, so a missing value keeps its key in the record and
    // clients see the same set of keys for every peer.
    return Json{{"id", p.id},
                {"name", p.name},
                {"url", p.url},
                {"status", p.status},
                {"connection_status", p.connectionStatus},
                {"display_name", orNull(p.displayName)},
                {"library_uuid", orNull(p.libraryUuid)},
                {"ed25519_public_key", orNull(p.ed25519PublicKey)},
                {"x25519_public_key", orNull(p.x25519PublicKey)},
                {"relay_url", orNull(p.relayUrl)},
                {"mailbox_id", orNull(p.mailboxId)},
                {"has_relay_write_token", p.hasRelayWriteToken},
                {"relay_write_token_invalid_at", orNull(p.relayWriteTokenInvalidAt)},
                {"key_exchange_done", p.keyExchangeDone},
                {"last_seen", orNull(p.lastSeen)},
                {"avatar_config", orNull(p.avatarConfig)},
                {"auto_approve", p.autoApprove},
                {"created_at", p.createdAt},
                {"updated_at", p.updatedAt}};
}

// Reads the first capture group of the route pattern, so a route that uses this needs its number
// in group 1. "42" gives 42; text that is no whole number is answered as a record that does not
// exist, with `what` naming its kind.
std::int64_t pathNumber(const httplib::Request& request, const char* what)
{
    const auto text = request.matches[1].str();
    std::int64_t id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // Two checks are needed: `ec` reports no digits or a value too large for 64 bits, while `end`
    // short of the text's end reports leftovers, as in "12a", where from_chars stops happily after
    // 12.
    if (ec != std::errc() || end != text.data() + text.size())
        throw HttpFailure::notFound(std::string(what) + " " + text + " not found");
    return id;
}

devices::LocalInstallation installation()
{
    return devices::LocalInstallation::current();
}

// Each call builds a new store over the one database of CoreContext. Handlers rely on this when
// they write through one store and read the result through another.
peers::PeerStore peerStore()
{
    return peers::PeerStore(*CoreContext::instance().database());
}

// The row returned is a snapshot: a later change through the store does not show in it, so
// handlers call this again after writing. A missing id ends the request with 404.
peers::PeerRow requirePeer(std::int64_t id)
{
    auto peer = peerStore().find(id);
    if (!peer)
        throw HttpFailure::notFound("Peer " + std::to_string(id) + " not found");
    return std::move(*peer);
}

// A route whose work may call a peer.
void answerPeers(httplib::Response& response, const std::function<void()>& work)
{
    // The handlers' lambdas capture the request and the response by reference, so the work must be
    // finished when this call returns.
    http::answerPeerCall(response, work);
}

void listPeers(const httplib::Request&, httplib::Response& response)
{
    answerPeers(response, [&] {
        // Listing also writes: pending requests older than the cut-off (now minus the lifetime)
        // are expired first, so that the list read below no longer shows them.
        auto saved = peerStore();
        // Requests nobody answered for a week go, also when no new one comes to push them out.
        saved.expirePending(store::utcText(std::chrono::system_clock::now() -
                                           peers::PeerExchange::kPendingPeerLifetime));
        // Starts as an explicit array, because a default Json would be written as null when no
        // peer is saved; clients get [] instead.
        Json data = Json::array();
        for (const auto& peer : saved.list())
            data.push_back(peerJson(peer));
        replyJson(response, 200, Json{{"data", data}});
    });
}

// Saves a new peer or reconnects a known one. The key check comes first, then the lookup by key or
// library UUID decides between the two; a failure in either step leaves the saved rows as they
// were.
void connectPeer(const httplib::Request& request, httplib::Response& response)
{
    answerPeers(response, [&] {
        const auto body = http::RequestBody::parse(request);
        auto offer = peers::ConnectionOffer::fromJson(body.json());
        const auto url = body.text("url").value_or("");
        if (!url.empty() && url.rfind("relay://", 0) != 0) {
            if (const auto why = peers::PeerAddress::refusal(url))
                throw HttpFailure::badRequest("\"url\" is refused: " + *why);
        } else {
            // This must happen before toNewPeer below, which builds the row to save from the
            // offer.
            offer.url = url;
        }
        peers::NewPeer peer = offer.toNewPeer();
        auto store = peerStore();
        std::int64_t id = 0;
        // 201 stands for a newly added peer; the branch for a known one turns it into 200.
        int status = 201;
        try {
            // Throws PeerKeyChanged when a saved library has this UUID with another key. It has to
            // run before the lookup, which also matches by UUID and would otherwise lead such an
            // offer into the reconnect branch.
            peers::requirePinnedKey(store, offer.ed25519PublicKey, offer.libraryUuid);
            if (const auto known =
                    store.findByIdentity(offer.ed25519PublicKey, offer.libraryUuid)) {
                id = known->id;
                // The reconnection is worked out as an argument, so the challenge has run before
                // reconnect writes anything. If it throws, the saved row keeps its old values. The
                // stored relay write token is passed in separately because a PeerRow only says
                // whether there is one.
                store.reconnect(id, peers::reconnection(*known, peer, store.relayWriteToken(id),
                                                        peers::networkChallenge()));
                status = 200;
            } else {
                id = store.add(peer);
            }
        } catch (const peers::PeerKeyChanged& e) {
            // Answered here rather than thrown as an HttpFailure, because the client needs the
            // fixed error code and the id of the saved peer in the way, to offer its removal.
            replyJson(response, 409,
                      Json{{"error", peers::PeerKeyChanged::kError},
                           {"peer_id", e.peerId},
                           {"message", "A saved library has this library UUID with another key: "
                                       "remove it first to connect to this one"}});
            return;
        }
        // Read back from the store, so the answer holds the id, the timestamps and the values as
        // they were saved, not as they were sent.
        auto answerBody = peerJson(*store.find(id));
        answerBody["success"] = true;
        replyJson(response, status, answerBody);
    });
}

void setStatus(const httplib::Request& request, httplib::Response& response)
{
    answerPeers(response, [&] {
        const auto id = pathNumber(request, "Peer");
        const auto status = http::RequestBody::parse(request).requiredText("status");
        // "pending" is not accepted here: a client can settle a request but cannot put a peer back
        // to waiting.
        if (status != "active" && status != "rejected" && status != "blocked")
            throw HttpFailure::badRequest("\"status\" must be \"active\", \"rejected\" or "
                                          "\"blocked\"");
        // Taken before the change, since the test below needs to know whether the peer was pending
        // until now, and the row read afterwards can no longer tell.
        const auto before = requirePeer(id);
        peerStore().setStatus(id, status);
        const auto after = requirePeer(id);
        // Only the step from pending to active is announced. Setting "active" again on a peer that
        // is already accepted, or lifting a block on one, changes the row without a message. The
        // peer is told after the change is stored, with the new row.
        if (status == "active" && before.connectionStatus == "pending")
            peers::PeerExchange(installation()).announceAcceptance(after);
        replyJson(response, 200, peerJson(after));
    });
}

void setUrl(const httplib::Request& request, httplib::Response& response)
{
    answerPeers(response, [&] {
        const auto id = pathNumber(request, "Peer");
        const auto body = http::RequestBody::parse(request);
        const auto url = body.requiredText("url");
        std::string stored = url;
        if (!url.empty() && url.rfind("relay://", 0) != 0) {
            const auto normalised = peers::PeerAddress::normalise(url);
            if (!normalised)
                throw HttpFailure::badRequest("\"url\" is refused: " +
                                              *peers::PeerAddress::refusal(url));
            stored = *normalised;
        }
        // An empty UUID counts as not given, so it can neither erase the saved one nor be compared
        // with it.
        auto uuid = body.text("library_uuid");
        if (uuid && uuid->empty())
            uuid.reset();
        const auto known = requirePeer(id);
        // A new address or UUID is taken only once the library there proves the pinned key.
        const auto moved = peers::movedTo(known, stored, uuid, peers::networkChallenge());
        auto store = peerStore();
        // What movedTo returned is stored, not what the client sent. The UUID is written only when
        // the result carries one; otherwise the saved UUID stays.
        store.setUrl(id, moved.url);
        if (moved.libraryUuid)
            store.setLibraryUuid(id, *moved.libraryUuid);
        // The library just proved itself there: what waited for it goes now, not at its next
        // try (up to an hour later).
        if (moved.url != known.url && known.status == "active") {
            // The address is already saved at this point, so a failed delivery is only logged.
            // Letting the exception out would report an error for a change that did take place.
            try {
                peers::PeerLoans(installation()).deliverWaiting(id);
            } catch (const std::exception& e) {
                std::clog << "Loan messages for peer " << id << " still wait: " << e.what()
                          << std::endl;
            }
        }
        replyJson(response, 200, peerJson(requirePeer(id)));
    });
}

void setDisplayName(const httplib::Request& request, httplib::Response& response)
{
    answerPeers(response, [&] {
        const auto id = pathNumber(request, "Peer");
        auto name = http::RequestBody::parse(request).text("display_name");
        // An empty caption and an absent one both become "no value", which is how the caption is
        // removed: {"display_name": ""} and {} do the same.
        if (name && name->empty())
            name.reset();
        // Called only for its 404; the row is not used. The answer below reads it again, with the
        // new caption.
        requirePeer(id);
        peerStore().setDisplayName(id, name);
        replyJson(response, 200, peerJson(requirePeer(id)));
    });
}

void deletePeer(const httplib::Request& request, httplib::Response& response)
{
    answerPeers(response, [&] {
        const auto id = pathNumber(request, "Peer");
        // The store's result tells whether a row was there, so no lookup is needed beforehand, and
        // deleting the same id twice answers 404 the second time.
        if (!peerStore().remove(id))
            throw HttpFailure::notFound("Peer " + std::to_string(id) + " not found");
        replyJson(response, 200, Json{{"success", true}});
    });
}

void approveAll(const httplib::Request&, httplib::Response& response)
{
    answerPeers(response, [&] {
        auto store = peerStore();
        // The pending peers are gathered before approveAll, because afterwards nothing in the rows
        // tells the newly accepted ones from those accepted long ago.
        std::vector<peers::PeerRow> pending;
        for (auto& peer : store.list())
            if (peer.connectionStatus == "pending")
                pending.push_back(std::move(peer));
        // `approved` is the store's own count of what it changed; the list gathered above serves
        // only to tell the peers.
        const auto approved = store.approveAll();
        std::vector<peers::PeerRow> accepted;
        // Read again so that the announcements work with the accepted rows, not with the snapshots
        // that still say "pending".
        for (const auto& peer : pending)
            accepted.push_back(requirePeer(peer.id));
        // Told all at once: the answer waits seconds, whatever the others do, and names those
        // that could not be reached (they are accepted here all the same).
        Json unreached = Json::array();
        // announceAcceptances returns the peers it could not reach; an empty result leaves
        // "unreached" as [].
        for (const auto& peer : peers::PeerExchange(installation()).announceAcceptances(accepted))
            unreached.push_back(Json{{"id", peer.id}, {"name", peer.name}});
        replyJson(response, 200,
                  Json{{"success", true}, {"approved", approved}, {"unreached", unreached}});
    });
}

void depositRequest(const httplib::Request& request, httplib::Response& response)
{
    answerPeers(response, [&] {
        const auto peer = requirePeer(pathNumber(request, "Peer"));
        // The exchange decides both the status code and the body; they are passed on unchanged, so
        // an outcome other than success also reaches the client this way.
        const auto [status, body] =
            peers::PeerExchange(installation()).depositConnectionRequest(peer);
        replyJson(response, status, body);
    });
}

void syncByUrl(const httplib::Request& request, httplib::Response& response)
{
    answerPeers(response, [&] {
        const auto url = http::RequestBody::parse(request).requiredText("url");
        const auto normalised = peers::PeerAddress::normalise(url);
        // An address that cannot be normalised is treated like an unknown one: both leave `peer`
        // empty and end in the same 404.
        const auto peer = normalised ? peerStore().findActiveByUrl(*normalised) : std::nullopt;
        if (!peer)
            throw HttpFailure::notFound("No active peer has this address");
        // Pulls the catalogue within this request, so the answer waits for the peer and can give
        // the number of books.
        const auto count = peers::PeerExchange(installation()).pullCatalogue(*peer);
        replyJson(response, 200,
                  Json{{"success", true},
                       {"books", count},
                       {"message", "Synced " + std::to_string(count) + " books"}});
    });
}

// Both directions share this. The array is explicit so that no requests gives [] and not null.
Json listJson(peers::RequestDirection direction)
{
    Json list = Json::array();
    for (auto& record : peers::PeerRequests(*CoreContext::instance().database()).list(direction))
        list.push_back(std::move(record));
    return list;
}

// Collects whatever the body says about a book and insists on at least one way to identify it. A
// title alone is enough: {"book_title": "Emma"} passes, with the ISBN and the id left unset.
peers::RequestedBook bookOf(const http::RequestBody& body)
{
    peers::RequestedBook book;
    book.isbn = body.text("book_isbn");
    // An empty ISBN is dropped so that it cannot pass for a real one: {"book_isbn": "",
    // "book_title": ""} fails the test below with 400.
    if (book.isbn && book.isbn->empty())
        book.isbn.reset();
    book.title = body.text("book_title").value_or("");
    book.bookId = body.integer("book_id");
    if (!book.isbn && book.title.empty() && !book.bookId)
        throw HttpFailure::badRequest("A book needs \"book_isbn\", \"book_title\" or \"book_id\"");
    return book;
}

void requestBook(const peers::PeerRow& peer, const peers::RequestedBook& book,
                 httplib::Response& response)
{
    // Both fields are tested, because `status` and `connectionStatus` are kept separately and a
    // peer may be active in the first while its connection is still pending. Both request routes
    // pass through here, so neither can skip this.
    if (peer.status != "active" || peer.connectionStatus == "pending")
        throw HttpFailure::conflict("This peer is not connected");
    const auto [status, body] = peers::PeerExchange(installation()).requestBook(peer, book);
    replyJson(response, status, body);
}

// Settles a received request through PeerLoans and translates its failures: a missing record gives
// 404, no copy to lend 409, any other CoreError 400.
void decideRequest(const httplib::Request& request, httplib::Response& response)
{
    answerPeers(response, [&] {
        const auto id = pathNumber(request, "Request");
        const auto body = http::RequestBody::parse(request);
        const auto status = body.requiredText("status");
        const auto days = body.integer("loan_duration_days");
        try {
            // The duration is clamped while still 64 bits wide, before the cast to int, so a huge
            // number cannot wrap round: 5000 becomes 1000, -7 becomes -1 and 14 stays 14. Without
            // a duration nothing is passed, which keeps "not given" apart from every number.
            replyJson(response, 200,
                      peers::PeerLoans(installation())
                          .decide(id, status,
                                  days ? std::optional<int>(static_cast<int>(
                                             std::clamp<std::int64_t>(*days, -1, 1000)))
                                       : std::nullopt));
        } catch (const store::MissingRecord& e) {
            throw HttpFailure::notFound(e.what());
        } catch (const peers::PeerRequests::NoAvailableCopy& e) {
            throw HttpFailure::conflict(e.what());
        } catch (const CoreError& e) {
            // This clause stays last: handlers are tried in order, and placed first it would also
            // take any failure above that derives from CoreError.
            throw HttpFailure::badRequest(e.what());
        }
    });
}

// Serves both lists of requests; the routes below fix the direction, and the id is looked up
// together with it.
void deleteRequest(peers::RequestDirection direction, const httplib::Request& request,
                   httplib::Response& response)
{
    answerPeers(response, [&] {
        const auto id = pathNumber(request, "Request");
        if (!peers::PeerRequests(*CoreContext::instance().database()).remove(direction, id))
            throw HttpFailure::notFound("Request " + std::to_string(id) + " not found");
        replyJson(response, 200, Json{{"success", true}});
    });
}

} // namespace

VL_HTTP_ROUTES(peers)
{
    using Direction = peers::RequestDirection;
    routes.get("/api/peers", listPeers);
    routes.post("/api/peers/connect", connectPeer);
    // The pattern takes digits only, so words such as "requests" never match as an id. Eighteen
    // digits at most stay below the 64-bit limit of about 9.2 * 10^18, so pathNumber can convert
    // whatever matches; a longer number matches no route.
    routes.put(R"(/api/peers/(\d{1,18})/status)", setStatus);
    routes.put(R"(/api/peers/(\d{1,18})/url)", setUrl);
    routes.patch(R"(/api/peers/(\d{1,18})/display-name)", setDisplayName);
    routes.del(R"(/api/peers/(\d{1,18}))", deletePeer);
    routes.post("/api/peers/auto_approve_all", approveAll);
    routes.post(R"(/api/peers/(\d{1,18})/connection_request)", depositRequest);
    routes.post("/api/peers/sync_by_url", syncByUrl);

    routes.get("/api/peers/requests", [](const httplib::Request&, httplib::Response& response) {
        answerPeers(response, [&] { replyJson(response, 200, listJson(Direction::Incoming)); });
    });
    routes.get(
        "/api/peers/requests/outgoing", [](const httplib::Request&, httplib::Response& response) {
            answerPeers(response, [&] { replyJson(response, 200, listJson(Direction::Outgoing)); });
        });
    routes.post("/api/peers/requests/outgoing/sync", [](const httplib::Request&,
                                                        httplib::Response& response) {
        answerPeers(response, [&] {
            // The lenders are asked first and the list is read afterwards, so the answer already
            // shows the states just fetched.
            const auto updated = peers::PeerExchange(installation()).refreshSentRequests();
            replyJson(response, 200,
                      Json{{"success", true},
                           {"updated", updated},
                           {"requests", listJson(Direction::Outgoing)}});
        });
    });
    routes.put(R"(/api/peers/requests/(\d{1,18}))", decideRequest);
    routes.del(R"(/api/peers/requests/(\d{1,18}))",
               [](const httplib::Request& request, httplib::Response& response) {
                   deleteRequest(Direction::Incoming, request, response);
               });
    routes.del(R"(/api/peers/requests/outgoing/(\d{1,18}))",
               [](const httplib::Request& request, httplib::Response& response) {
                   deleteRequest(Direction::Outgoing, request, response);
               });
    routes.post("/api/peers/request",
                [](const httplib::Request& request, httplib::Response& response) {
                    answerPeers(response, [&] {
                        const auto body = http::RequestBody::parse(request);
                        const auto peerId = body.integer("peer_id");
                        if (!peerId)
                            throw HttpFailure::badRequest("\"peer_id\" must be a whole number");
                        // C++ does not fix the order in which these two arguments are evaluated,
                        // so with an unknown peer and no book at once, either the 404 or the 400
                        // may come.
                        requestBook(requirePeer(*peerId), bookOf(body), response);
                    });
                });
    routes.post("/api/peers/request_by_url", [](const httplib::Request& request,
                                                httplib::Response& response) {
        answerPeers(response, [&] {
            const auto body = http::RequestBody::parse(request);
            // The address goes to the store as sent, without normalising it here, since it may be
            // a relay mailbox instead of a direct address.
            const auto peer = peerStore().findActiveByAddress(body.requiredText("peer_url"));
            if (!peer)
                throw HttpFailure::notFound("No active peer has this address");
            // The lookup finds active peers only, yet requestBook may still answer 409 when the
            // connection is pending.
            requestBook(*peer, bookOf(body), response);
        });
    });
    routes.post(R"(/api/peers/(\d{1,18})/offer-loan)", [](const httplib::Request& request,
                                                          httplib::Response& response) {
        answerPeers(response, [&] {
            const auto peer = requirePeer(pathNumber(request, "Peer"));
            const auto body = http::RequestBody::parse(request);
            // Built here and not with bookOf, because a title is not enough for an offer: a body
            // with only "book_title" is refused with 400.
            peers::RequestedBook book;
            book.bookId = body.integer("book_id");
            book.isbn = body.text("book_isbn");
            if (!book.bookId && !book.isbn)
                throw HttpFailure::badRequest("A loan offer needs \"book_id\" or \"book_isbn\"");
            const auto [status, answer] = peers::PeerExchange(installation()).offerLoan(peer, book);
            replyJson(response, status, answer);
        });
    });
    // How a loan offer's delivery stands, for the book page that made it.
    routes.get(R"(/api/peers/offers/(\d{1,18}))", [](const httplib::Request& request,
                                                     httplib::Response& response) {
        answerPeers(response, [&] {
            // An empty result means no such offer and gives 404; otherwise the value is itself the
            // reply body.
            const auto offer =
                peers::PeerLoans(installation()).offerStatus(pathNumber(request, "Offer"));
            if (!offer)
                throw HttpFailure::notFound("No loan offer has this id");
            replyJson(response, 200, *offer);
        });
    });
}
