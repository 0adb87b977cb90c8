/*
 * Answers the HTTP calls that other libraries make to this one: open reads of its configuration,
 * profile, catalogue and identity, connection requests, a request to pull a peer's catalogue, and
 * the signed exchanges between active peers. The open handlers fetch the installation from
 * provider_ on each call and turn exceptions into JSON errors through withInstallation. The signed
 * paths share signedRoute, which runs its checks in a fixed order, dispatches on the path and
 * signs the answer, refusals included. Only a failure to obtain the installation or its keys is
 * answered there without a signature.
 */
#include "core/peers/peer_listener_routes.h"

#include "core/account/network_switches.h"
#include "core/base/core_error.h"
#include "core/base/json_reply.h"
#include "core/core_context.h"
#include "core/crypto/sodium_support.h"
#include "core/devices/replay_guard.h"
#include "core/devices/sync_signature.h"
#include "core/games/peer_game_scores.h"
#include "core/gamification/gamification_json.h"
#include "core/gamification/gamification_service.h"
#include "core/gamification/gamification_settings.h"
#include "core/http/books/book_json.h"
#include "core/http/request_body.h"
#include "core/peers/catalog_journal.h"
#include "core/peers/peer_address.h"
#include "core/peers/peer_client.h"
#include "core/peers/peer_exchange.h"
#include "core/peers/peer_loans.h"
#include "core/peers/peer_pinning.h"
#include "core/peers/peer_views.h"
#include "core/relay/relay_mailbox_store.h"
#include "core/store/books/book_extras.h"
#include "core/store/books/book_repository.h"

#include <atomic>
#include <charconv>
#include <iostream>

namespace vellumora::core::peers {

namespace {

using devices::SyncSignature;
using http::replyError;
using http::replyJson;

// Runs `work` with the installation, answering failures as {"error"}.
template <class Work>
void withInstallation(const devices::InstallationProvider& provider, httplib::Response& response,
                      Work work)
{
    try {
        // The provider is called inside the try, so a failure to obtain the installation is
        // answered as JSON like a failure of the work itself.
        work(provider());
    } catch (const http::HttpFailure& e) {
        replyError(response, e.status, e.what());
    } catch (const PeerCallError& e) {
        // 502 tells the caller that the failure lies in a call this library made to another one,
        // not in the request it received.
        replyError(response, 502, e.what());
    } catch (const std::exception& e) {
        replyError(response, 500, e.what());
    }
}

// A whole number of 0 or more from the query, or nothing when absent; 400 for anything else.
std::optional<std::int64_t> wholeParam(const httplib::Request& request, const char* name)
{
    if (!request.has_param(name))
        return std::nullopt;
    const auto text = request.get_param_value(name);
    std::int64_t value = -1;
    // from_chars stops at the first character it cannot use, hence the check on end: "12" gives
    // 12, while "12x" stops at the x and is refused. "-3" parses and falls to the sign check; an
    // empty or overflowing text sets ec.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        throw http::HttpFailure::badRequest(std::string(name) +
                                            " must be a whole number of 0 or more");
    return value;
}

// Drops the oldest journal rows now and then (at most once an hour per process).
void pruneJournalNowAndThen(store::Database& db)
{
    static std::atomic<std::int64_t> lastPrune{0};
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
    // Zero stands for "not pruned yet in this process", so the first call goes ahead whatever the
    // clock says. The steady clock keeps the hour independent of changes to the system time.
    auto last = lastPrune.load();
    if (last != 0 && now - last < 3600)
        return;
    // Several requests can get here with the same old value; the exchange succeeds for one of them
    // and the others leave. The hour is claimed before the write, so a prune that fails is not
    // tried again until it has passed.
    if (!lastPrune.compare_exchange_strong(last, now))
        return;
    db.write([](SQLite::Database& c) { CatalogJournal::prune(c); });
}

// GET /api/books: the public catalogue (owned books that are not private) with its entity tag and
// catalogue cursor, 304 when the caller's tag is still current, or the changes since a cursor
// ("since"), 410 when the journal no longer reaches back that far.
void publicCatalogue(store::Database& db, const httplib::Request& request,
                     httplib::Response& response)
{
    // Both are parsed before any work, and also for a "since" request that makes no use of them,
    // so a malformed value gives 400 in either mode.
    const auto limit = wholeParam(request, "limit");
    const auto page = wholeParam(request, "page");
    // Whether other libraries may keep a copy ("allow_library_caching"), on every answer.
    const bool cachingAllowed = account::NetworkSwitches::read(db).allowLibraryCaching;
    // Set ahead of the branches below so that the changes, the 410 and the 304 carry it as well as
    // the full answer.
    response.set_header(PeerClient::kCachingHeader,
                        cachingAllowed ? "allowed" : PeerClient::kCachingForbidden);
    if (const auto since = wholeParam(request, "since")) {
        // The changes come back as finished JSON text and are sent as they are. They are not
        // paged: page and limit play no part in this branch.
        const auto delta =
            db.read([&](SQLite::Database& c) { return CatalogJournal::deltaSince(c, *since); });
        if (!delta)
            return replyError(response, 410, "The catalogue cursor is no longer known");
        response.status = 200;
        response.set_content(*delta, "application/json");
        return;
    }
    pruneJournalNowAndThen(db);
    // Pages count from 0: page 2 with a limit of 50 skips the first 100 visible books. A page
    // without a limit skips nothing, since there is no page size to multiply.
    const auto offset = page && limit ? *page * *limit : 0;
    std::string body = R"({"books":[)";
    std::size_t count = 0;
    std::int64_t seen = 0;
    std::int64_t cursor = 0;
    const auto ifNoneMatch = request.get_header_value("If-None-Match");
    const bool unchanged = db.read([&](SQLite::Database& connection) {
        // The cursor is read before the books. Should a change come later, it lies after this
        // cursor and the caller gets it with its next "since" request instead of missing it.
        cursor = CatalogJournal::latestCursor(connection);
        // The tag is built from the cursor, page and limit, so a tag kept for one page does not
        // match another. The comparison is on the exact text, and a match returns before any book
        // is read.
        if (!ifNoneMatch.empty() && ifNoneMatch == CatalogJournal::entityTag(cursor, page, limit))
            return true;
        const auto extras = store::BookExtras::all(connection);
        const store::BookExtras none;
        // The first callback receives the row count ahead of the rows and reserves about 600 bytes
        // for each, which spares the body repeated reallocation. It is an estimate, not a limit: a
        // longer body still grows.
        store::BookRepository::forEachIn(
            connection, store::BookQuery{}, [&](std::size_t total) { body.reserve(total * 600); },
            [&](const protocol::CoreBook& book) {
                // Hidden books are dropped before the paging counters move. Otherwise they would
                // take places on a page and leave gaps that show they exist.
                if (!book.owned || book.isPrivate)
                    return;
                // seen counts the visible books passed, count those written. With an offset of 2
                // and a limit of 2, books 0 and 1 are skipped, 2 and 3 are written, and from book
                // 4 on count has reached the limit. A limit of 0 writes none.
                if (seen++ < offset || (limit && static_cast<std::int64_t>(count) >= *limit))
                    return;
                if (count++ > 0)
                    body.push_back(',');
                // A book without an entry gets the shared empty extras, so each book is written
                // through the same call.
                const auto it = extras.find(*book.id);
                http::BookJson::append(body, book, it == extras.end() ? none : it->second);
            });
        // False means that the body was filled. It still lacks its closing part, which is added
        // once the read is over.
        return false;
    });
    // Sent with the 304 too, so a caller whose copy is current still learns the cursor to ask from
    // next time.
    response.set_header("ETag", CatalogJournal::entityTag(cursor, page, limit));
    response.set_header("X-Catalog-Cursor", std::to_string(cursor));
    if (unchanged) {
        response.status = 304;
        return;
    }
    // "total" is the number of books in this answer, after the filter and the paging, not the size
    // of the whole catalogue.
    body += "],\"total\":" + std::to_string(count) +
            ",\"allow_caching\":" + (cachingAllowed ? "true" : "false") + "}";
    response.status = 200;
    response.set_content(std::move(body), "application/json");
}

// While the waiting requests are at their limit: the user answers them, or they expire.
constexpr std::chrono::seconds kFullRetryAfter{3600};

// Both refusals of a connection request, by the address gate and by the limit on waiting requests,
// go through here, so a refused caller is told in seconds how long to wait.
void tooMany(httplib::Response& response, std::chrono::seconds wait, const std::string& message)
{
    response.set_header("Retry-After", std::to_string(wait.count()));
    replyError(response, 429, message);
}

} // namespace

// The handlers capture this and read provider_ and gate_ when a request comes in, so this object
// must outlive the server's use of them.
void PeerListenerRoutes::installOn(httplib::Server& server)
{
    server.Get("/api/config", [this](const httplib::Request&, httplib::Response& response) {
        withInstallation(provider_, response, [&](const devices::LocalInstallation& i) {
            replyJson(response, 200, PeerExchange(i).ownPublicConfig());
        });
    });
    // Any caller may read the library's name and avatar: connected libraries keep them current.
    server.Get("/api/profile/public", [this](const httplib::Request&, httplib::Response& response) {
        withInstallation(provider_, response, [&](const devices::LocalInstallation& i) {
            replyJson(response, 200, PeerExchange(i).ownPublicProfile());
        });
    });
    server.Get("/api/books", [this](const httplib::Request& request, httplib::Response& response) {
        withInstallation(provider_, response, [&](const devices::LocalInstallation& i) {
            // publicCatalogue has set response.status by the time it returns, and the check after
            // it relies on that. A 410 or an exception therefore counts no view.
            publicCatalogue(*i.database, request, response);
            // A connected library reading the catalogue (whole, its changes, or "unchanged") is
            // a view of it; callers at no stored address count nothing.
            if (response.status == 200 || response.status == 304)
                peer_views::recordFromHost(*i.database, request.remote_addr,
                                           std::chrono::system_clock::now());
        });
    });
    server.Get("/api/peers/identity", [this](const httplib::Request& request,
                                             httplib::Response& response) {
        // An absent parameter reads as an empty text and fails the length check. Only 32
        // hexadecimal digits, 16 bytes, get as far as being signed, so a caller cannot have the
        // key sign a text of its own choosing.
        const auto challenge = request.get_param_value("challenge");
        if (challenge.size() != 32 || !crypto::fromHex(challenge, 16))
            return replyError(response, 400, "challenge must be 32 hexadecimal digits");
        withInstallation(provider_, response, [&](const devices::LocalInstallation& i) {
            const auto& keys = i.requireKeys();
            const auto uuid = keys.identity().libraryUuid;
            // This signature covers only the challenge and the UUID. The caller picks a new
            // challenge each time, so an answer recorded earlier does not prove that the key is
            // held now.
            const auto signature = keys.sign(PeerClient::challengeMessage(challenge, uuid));
            // With the details it signs, a library that saved this one can tell an invite
            // carrying its current name and mailbox from one that only borrows its public keys.
            const auto name = PeerExchange(i).ownName();
            // These stay empty without a mailbox. The same variables go into the signed message
            // and into the reply, so the caller can rebuild exactly what was signed.
            std::string relayUrl, mailboxId, tokenDigest;
            if (const auto mailbox = relay::RelayMailboxStore(*i.database).load()) {
                relayUrl = mailbox->relayUrl;
                mailboxId = mailbox->mailboxId;
                // Any caller can ask for this answer, so the write token itself stays out of it.
                // Whoever already holds the token can compare its digest with this one.
                tokenDigest = PeerClient::tokenDigest(mailbox->writeToken.reveal());
            }
            // Each value signed here must also appear unchanged in the reply below, apart from the
            // challenge, which the caller already has. A field added to one side alone would make
            // the check fail at the caller.
            const auto details = keys.sign(PeerClient::detailsMessage(
                challenge, uuid, name, relayUrl, mailboxId, tokenDigest));
            replyJson(response, 200,
                      Json{{"library_uuid", uuid},
                           {"ed25519_public_key", crypto::toHex(keys.ed25519().data(), 32)},
                           {"signature", crypto::toHex(signature.data(), signature.size())},
                           {"name", name},
                           {"relay_url", relayUrl},
                           {"mailbox_id", mailboxId},
                           {"relay_write_token_sha256", tokenDigest},
                           {"details_signature", crypto::toHex(details.data(), details.size())}});
        });
    });
    server.Post("/api/peers/incoming", [this](const httplib::Request& request,
                                              httplib::Response& response) {
        // The gate comes before the body is parsed or the database touched, so a caller repeating
        // itself costs little. It gives a wait only when the address is to be refused.
        if (const auto wait = gate_.take(request.remote_addr, ConnectionRequestGate::Clock::now()))
            return tooMany(response, *wait, "Too many connection requests from this address");
        withInstallation(provider_, response, [&](const devices::LocalInstallation& i) {
            // The parse does not throw: a malformed body becomes a discarded value, which fromJson
            // refuses with 400.
            const auto offer = ConnectionOffer::fromJson(Json::parse(request.body, nullptr, false));
            PeerExchange exchange(i);
            // Stays empty when the library was already known; the answer then keeps the "pending"
            // of ownHandshakeAnswer.
            std::optional<std::int64_t> added;
            // These two failures are caught here because withInstallation has no case of its own
            // for them and would answer 500, where the caller needs a 409 or a 429 with its wait.
            try {
                added = exchange.receiveConnection(offer);
            } catch (const PeerKeyChanged&) {
                // The caller learns that it is refused, never which saved peer it collides with.
                return replyError(response, 409, PeerKeyChanged::kError);
            } catch (const TooManyPendingPeers& e) {
                return tooMany(response, kFullRetryAfter, e.what());
            }
            // ownHandshakeAnswer starts from "pending". The row is read back because
            // receiveConnection answers only an id and not the state it gave the new peer.
            auto answer = exchange.ownHandshakeAnswer();
            // Taken at once: the caller's key was proven and nobody validates connections here.
            if (added)
                if (const auto peer = PeerStore(*i.database).find(*added);
                    peer && peer->status == "active")
                    answer["status"] = "active";
            replyJson(response, 200, answer);
        });
    });
    server.Post("/api/peers/sync_by_url", [this](const httplib::Request& request,
                                                 httplib::Response& response) {
        withInstallation(provider_, response, [&](const devices::LocalInstallation& i) {
            const auto body = Json::parse(request.body, nullptr, false);
            // The order matters: contains must come before the index, since indexing a const
            // object with a missing key is undefined. A body that did not parse is no object and
            // ends here with 400.
            if (!body.is_object() || !body.contains("url") || !body["url"].is_string())
                throw http::HttpFailure::badRequest("\"url\" must be a text");
            // Normalising lets another spelling of a stored address find its peer. An address that
            // cannot be normalised ends in the same 404 as an unknown one, and the pull goes only
            // to a peer already active here.
            const auto url = PeerAddress::normalise(body["url"].get<std::string>());
            const auto peer = url ? PeerStore(*i.database).findActiveByUrl(*url) : std::nullopt;
            if (!peer)
                throw http::HttpFailure(404, "No active peer has this address");
            // The pull runs within this request, so the caller waits for it to end. A
            // PeerCallError on the way is answered as 502.
            const auto count = PeerExchange(i).pullCatalogue(*peer);
            replyJson(response, 200,
                      Json{{"success", true},
                           {"books", count},
                           {"message", "Synced " + std::to_string(count) + " books"}});
        });
    });
    server.Get(kStandingPath, [this](const httplib::Request& request, httplib::Response& response) {
        signedRoute(request, response);
    });
    // signedRoute tells these paths apart by comparing request.path, and its last branch takes
    // whatever it does not name as an acceptance. A path added to this list therefore needs a
    // branch of its own there.
    for (const char* path :
         {"/api/peers/borrow", "/api/peers/borrow/status", "/api/peers/offer",
          "/api/peers/accepted", PeerLoans::kPath, games::peer_game_scores::kPath})
        server.Post(path, [this](const httplib::Request& request, httplib::Response& response) {
            signedRoute(request, response);
        });
}

void PeerListenerRoutes::signedRoute(const httplib::Request& request, httplib::Response& response)
{
    // A header that is absent reads as an empty text, so the checks below cover missing and
    // malformed headers alike.
    const devices::SignedRequestHeaders headers{
        request.get_header_value(SyncSignature::kDeviceHeader),
        request.get_header_value(SyncSignature::kTimestampHeader),
        request.get_header_value(SyncSignature::kNonceHeader),
        request.get_header_value(SyncSignature::kSignatureHeader)};
    devices::LocalInstallation installation;
    // withInstallation is not used here because refusals must be signed as well. Until the keys
    // are at hand nothing can be signed, so these two early answers go out as a plain 503.
    try {
        installation = provider_();
    } catch (const std::exception& e) {
        return replyError(response, 503, e.what());
    }
    if (!installation.keys)
        return replyError(response, 503, "This library has no identity yet");
    const auto& keys = *installation.keys;

    int status = 200;
    Json body;
    const auto now = SyncSignature::unixNow();
    // The device header holds the caller's public key in hexadecimal, 32 bytes. The decoded form
    // serves the signature check, the text form the peer lookup and the replay guard.
    const auto callerKey = crypto::fromHex(headers.device, 32);
    const auto timestamp = SyncSignature::parseTimestamp(headers.timestamp);
    std::optional<PeerRow> caller;
    // The checks run from cheap to costly, and the replay guard comes last on purpose: a nonce is
    // recorded only for a request whose signature held. Recorded earlier, a forged request could
    // use up a nonce and have the peer's real one refused.
    if (headers.signature.empty() || !callerKey || !timestamp) {
        status = 401;
        body = {{"error", "This request is not signed by a peer"}};
    } else if (!SyncSignature::isFresh(*timestamp, now)) {
        status = 401;
        body = {{"error", "The request's timestamp is too far from this library's clock"}};
    } else if (!(caller = PeerStore(*installation.database).findActiveByKey(headers.device))) {
        status = 401;
        body = {{"error", "This library is not an active peer"}};
    } else if (!SyncSignature::verifyRequest(*callerKey, keys.ed25519(), request.method,
                                             request.path, headers, request.body,
                                             PeerClient::kSignatureContext)) {
        // The check takes both libraries' keys, the method, the path, the headers and the body, so
        // a signature made for another path or another library does not pass here.
        status = 401;
        body = {{"error", "bad signature"}};
    } else if (!devices::ReplayGuard(*installation.database)
                    .firstUse(PeerClient::kSignatureContext, headers.device, headers.nonce, now)) {
        status = 401;
        body = {{"error", "This request was already received"}};
    } else {
        // A GET has no JSON to read, so an empty object stands in and passes the object check
        // below. Bodies that do not parse come out as discarded values and are refused there with
        // 400.
        const bool read = request.method == "GET";
        const auto parsed = read ? Json::object() : Json::parse(request.body, nullptr, false);
        // Failures are turned into a status and body here instead of leaving the method, so that
        // they too reach the signing at the end.
        try {
            if (!parsed.is_object())
                throw http::HttpFailure::badRequest("The body must be a JSON object");
            PeerExchange exchange(installation);
            if (read) {
                std::tie(status, body) = standing(installation);
            } else if (request.path == games::peer_game_scores::kPath) {
                std::tie(status, body) = gameScores(installation, parsed);
            } else if (request.path == "/api/peers/borrow") {
                std::tie(status, body) = exchange.receiveBorrowRequest(*caller, parsed);
            } else if (request.path == "/api/peers/borrow/status") {
                // This call answers a body alone; status keeps the 200 it started with.
                body = exchange.requestStatuses(*caller, parsed);
            } else if (request.path == "/api/peers/offer") {
                std::tie(status, body) = exchange.receiveLoanOffer(*caller, parsed);
            } else if (request.path == PeerLoans::kPath) {
                std::tie(status, body) = PeerLoans(installation).receive(*caller, parsed);
            } else {
                // Reached for "/api/peers/accepted", the one registered POST path without a branch
                // above. The body must still be an object, but nothing in it is used: the
                // signature alone says who accepted.
                exchange.receiveAcceptance(*caller);
                body = {{"success", true}};
            }
            // Placed after the dispatch, so a request that ended in an exception does not count as
            // contact with the peer. One answered with an error status by its handler does.
            PeerStore(*installation.database).touch(caller->id);
            // The peer is back: loan messages that waited for it go now.
            if (request.path != PeerLoans::kPath)
                PeerLoans(installation).deliverWaiting(caller->id);
        } catch (const http::HttpFailure& e) {
            status = e.status;
            body = {{"error", e.what()}};
        } catch (const std::exception& e) {
            status = 500;
            body = {{"error", e.what()}};
        }
    }
    // The reply has to be written first, because the signature below is computed over
    // response.body. Nothing may change the body or the status after that.
    replyJson(response, status, body);
    // Taken anew after the work, as the request may have run for a while since now was read.
    const auto answeredAt = std::to_string(SyncSignature::unixNow());
    response.set_header(SyncSignature::kTimestampHeader, answeredAt);
    // The request's own signature is part of what is signed, which ties this answer to that
    // request: the peer cannot be given the answer to another one. The status and the time are
    // covered as well.
    response.set_header(SyncSignature::kSignatureHeader,
                        SyncSignature::signResponse(keys, headers.signature, status, answeredAt,
                                                    response.body, PeerClient::kSignatureContext));
}

std::pair<int, Json> PeerListenerRoutes::gameScores(devices::LocalInstallation& installation,
                                                    const Json& request)
{
    // Read from the database on each request, so switching the sharing off takes effect with the
    // next call.
    const auto shared = installation.database->read(
        [](SQLite::Database& db) { return gamification::settings::statsShared(db); });
    if (!shared)
        return {403, Json{{"error", games::peer_game_scores::kNotShared}}};
    const auto name = request.value("game", std::string());
    std::optional<games::GameKind> game;
    // Only the kinds listed here can be asked for. A new kind of game is refused with 400 until it
    // is added to this list.
    for (const auto kind :
         {games::GameKind::hangman, games::GameKind::memory, games::GameKind::puzzle})
        if (games::gameKey(kind) == name)
            game = kind;
    if (!game)
        throw http::HttpFailure::badRequest("\"game\" must name a game");
    games::GameScoreStore scores(*installation.database);
    // A library without a name in the running context answers with an empty one; the fallbacks of
    // PeerExchange::ownName are not used here.
    return {200, games::peer_game_scores::answer(
                     scores, *game, CoreContext::instance().libraryName().value_or(""))};
}

std::pair<int, Json> PeerListenerRoutes::standing(devices::LocalInstallation& installation)
{
    // The same setting as for the game scores, with the same error text, so one switch governs
    // both.
    const auto shared = installation.database->read(
        [](SQLite::Database& db) { return gamification::settings::statsShared(db); });
    if (!shared)
        return {403, Json{{"error", games::peer_game_scores::kNotShared}}};
    // Only the tracks: the rest of the status (achievements, goal, counts) stays private.
    const auto status = gamification::statusJson(
        gamification::GamificationService(*installation.database).status());
    // status is const, so this lookup needs "tracks" to be there: statusJson has to keep providing
    // that key.
    return {200, Json{{"tracks", status["tracks"]}}};
}

} // namespace vellumora::core::peers
