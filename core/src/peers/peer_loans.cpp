/*
 * Carries loan decisions, returns and offers between this library and its peers, acting as lender
 * in some methods and as borrower in others. Outgoing messages go through send, which stores a row
 * in peer_loan_outbox, tries the peer's address and then its relay mailbox, and records the
 * outcome with settle; deliverWaiting repeats this for rows still waiting. Incoming ones enter at
 * receive, which changes the local request and then sends whatever waited for that caller. In
 * messages that name a request, request_id is the borrower's own id, which the lender keeps as
 * remote_id.
 */
#include "core/peers/peer_loans.h"

#include "core/account/network_switches.h"
#include "core/base/core_error.h"
#include "core/circulation/library_loans.h"
#include "core/crypto/signed_message.h"
#include "core/devices/sync_signature.h"
#include "core/http/request_body.h"
#include "core/hub/hub_loans.h"
#include "core/peers/outbox_try.h"
#include "core/peers/peer_client.h"
#include "core/peers/peer_exchange.h"
#include "core/relay/relay_inbox.h"
#include "core/store/books/book_repository.h"
#include "core/store/books/copy_repository.h"
#include "core/store/library/notification_repository.h"
#include "core/store/sql/record_errors.h"
#include "core/store/sql/sql_values.h"
#include "core/store/statistics/calendar_day.h"

#include <SQLiteCpp/Statement.h>

#include <iostream>
#include <mutex>

namespace vellumora::core::peers {

namespace {

// A message neither channel took is tried again after these waits, then every hour, for about a
// week.
constexpr std::array<int, 5> kLoanRetrySeconds = {30, 120, 600, 1800, 3600};
// Comes to 173 tries. deliverWaiting treats a row as on its last try when its stored count plus
// one reaches this, so a row with 172 attempts behind it is given up if the next try fails too.
constexpr int kMaxLoanAttempts = 5 + 24 * 7;
// A direct delivery waits this long for the peer; the relay is tried next.
constexpr auto kDirectTimeout = std::chrono::seconds(4);
// Texts of another library's book, kept to what a catalogue shows.
constexpr std::size_t kMaxBookText = 1000;

// Decisions on the borrower's side are applied one at a time: the answer to a request and a
// message about it may arrive together, and a request gets one borrowed copy.
std::mutex& borrowerMutex()
{
    // One mutex for the whole process, because PeerLoans objects are made per call and could not
    // share a member. It is not recursive: code running under it must not call applyDecision
    // again.
    static std::mutex mutex;
    return mutex;
}

std::string peerNameOf(const PeerRow& peer)
{
    return peer.displayName.value_or(peer.name);
}

// A missing key, a value that is not a string and an empty string all give nullopt, so callers can
// fall back with value_or. Longer text is shortened rather than refused; the limit counts bytes.
std::optional<std::string> boundedText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string() || it->get<std::string>().empty())
        return std::nullopt;
    auto text = it->get<std::string>();
    if (text.size() > kMaxBookText)
        text.resize(kMaxBookText);
    return text;
}

// Accepts JSON integers only: 7 passes, while 7.0 and "7" give nullopt like a missing key.
std::optional<std::int64_t> wholeNumber(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<std::int64_t>();
}

// A loan notification names the book in its title and the other library in its body; the
// application words it in the reader's language.
void notifyLoans(store::Database& db, const std::string& eventType, const std::string& book,
                 const std::string& otherLibrary, std::int64_t requestId)
{
    store::NewNotification n;
    n.eventType = eventType;
    n.category = "loans";
    n.title = book;
    n.body = otherLibrary;
    n.entityType = "peer_request";
    n.entityId = std::to_string(requestId);
    // The key joins event and request, as in "borrow_accepted:7", so a later "book_reclaimed:7"
    // for the same request is a separate notice. requestId is the row id in this library, on the
    // lender's side as well as the borrower's.
    n.dedupeKey = eventType + ":" + std::to_string(requestId);
    store::NotificationRepository(db).add(n);
}

// Answers of a library's listener that say "not now" rather than "no": a retry may be taken.
bool answerWaits(const PeerAnswer& answer)
{
    // These statuses keep the message waiting: 503 or 429 is tried again, while 403 or 404 falls
    // through to false and counts as a refusal in attempt.
    if (answer.status >= 500 || answer.status == 408 || answer.status == 425 ||
        answer.status == 429)
        return true;
    if (answer.status != 401)
        return false;
    // The clocks disagree, or a request with this nonce arrived already: the next try is signed
    // afresh at a later time.
    const auto error = answer.body.is_object() ? answer.body.value("error", std::string()) : "";
    // The choice rests on the wording of the other library's error text. A 401 with any other text
    // is final, so changing these phrases on the answering side would turn a retry into a refusal.
    return error.find("timestamp") != std::string::npos ||
           error.find("already received") != std::string::npos;
}

// The other library's own words for a refusal, kept to a line.
std::string refusalReason(const PeerAnswer& answer)
{
    auto reason =
        answer.body.is_object() && answer.body.contains("error") && answer.body["error"].is_string()
            ? answer.body["error"].get<std::string>()
            : "the library answered " + std::to_string(answer.status);
    if (reason.size() > 300)
        reason.resize(300);
    return reason;
}

// The offer a waiting message carries, if it is one.
std::optional<std::int64_t> offerOf(const std::string& message)
{
    // A plain text search spares parsing most messages that are not offers. The words could also
    // stand in another field, such as a title, so the kind is still checked after parsing.
    if (message.find("\"loan_offer\"") == std::string::npos)
        return std::nullopt;
    const auto payload = Json::parse(message, nullptr, false);
    if (!payload.is_object() || payload.value("kind", std::string()) != "loan_offer")
        return std::nullopt;
    return wholeNumber(payload, "offer_id");
}

// What one try of a waiting message means for the loan offer it carries, if it is one, inside
// the caller's write. An offer that leaves "pending" lets go of its copy.
void followOffer(SQLite::Database& c, const std::string& message, const std::string& status,
                 const std::string& outcome)
{
    const auto offerId = offerOf(message);
    if (!offerId)
        return;
    // The outcome is kept in last_error while the offer waits and when it ends badly; delivery
    // sets it back to NULL, which makes offerStatus leave out "error".
    SQLite::Statement update(c, "UPDATE peer_loan_offers SET status = ?, last_error = ?, "
                                "updated_at = ? WHERE id = ?");
    update.bind(1, status);
    store::bindOptional(update, 2,
                        status == "delivered" ? std::nullopt : std::optional<std::string>(outcome));
    update.bind(3, store::utcNowText());
    update.bind(4, *offerId);
    update.exec();
    if (status == "pending")
        return;
    // Has to run after the update above: the NOT EXISTS test also sees this offer's own row, and
    // while that still said 'pending' the copy would stay held. A copy whose status is no longer
    // 'offered' is left alone.
    SQLite::Statement release(c, "UPDATE copies SET status = 'available' WHERE status = 'offered' "
                                 "AND id = (SELECT copy_id FROM peer_loan_offers WHERE id = ?1) "
                                 "AND NOT EXISTS (SELECT 1 FROM peer_loan_offers o WHERE "
                                 "o.copy_id = copies.id AND o.status = 'pending')");
    release.bind(1, *offerId);
    release.exec();
}

} // namespace

// Stores the decision before telling the borrower, so it stands even if the peer cannot be
// reached; the message then waits in the outbox.
Json PeerLoans::decide(std::int64_t requestId, const std::string& status,
                       std::optional<int> durationDays)
{
    auto record = PeerRequests(db()).decide(requestId, status, durationDays);
    tellBorrower(record);
    return record;
}

// Hands the decision back instead of sending it, so the caller can put it in its answer. Nullopt
// means the request was not accepted here, either because automatic approval is off or because no
// copy is available.
std::optional<Json> PeerLoans::decideByItself(std::int64_t requestId)
{
    if (!account::NetworkSwitches::read(db()).autoApproveLoans)
        return std::nullopt;
    try {
        const auto record = PeerRequests(db()).decide(requestId, "accepted");
        return decisionOf(record);
    } catch (const PeerRequests::NoAvailableCopy&) {
        return std::nullopt; // waits for the user, who may lend another copy later
    }
}

// Does nothing for a loan that did not come from a peer request, so it can be called for any
// returned loan.
void PeerLoans::loanReturned(std::int64_t loanId)
{
    const auto record = PeerRequests(db()).findByLoan(loanId);
    if (!record)
        return;
    tellBorrower(PeerRequests(db()).decide((*record)["id"].get<std::int64_t>(), "returned"));
}

void PeerLoans::afterLoanReturned(std::int64_t loanId)
{
    // A failure here is logged and not passed on, so that the hub step below still runs.
    try {
        PeerLoans(devices::LocalInstallation::current()).loanReturned(loanId);
    } catch (const std::exception& e) {
        std::clog << "The peer request of loan " << loanId << " was not closed: " << e.what()
                  << std::endl;
    }
    // A loan made through the hub closes there.
    hub::HubLoans::afterLoanReturned(loanId);
}

Json PeerLoans::decisionOf(const Json& record) const
{
    const auto status = record["status"].get<std::string>();
    // The id sent is the borrower's, not this library's. If the row here is 12 and the borrower
    // called its request 7, the message carries 7, and applyDecision on the other side looks up
    // its own row 7.
    const auto requestId = record["remote_id"];
    if (status == "returned")
        return Json{{"kind", "loan_returned"}, {"request_id", requestId}};
    Json decision{{"kind", "loan_decision"}, {"request_id", requestId}, {"status", status}};
    if (status == "accepted") {
        decision["due_date"] = record["due_date"];
        // Starts from the texts saved with the request, which remain the answer when the book is
        // not in the catalogue. If it is found, title, author and isbn are replaced by the current
        // ones, and cover_url stays as the request has it.
        Json book{{"title", record["book_title"]},
                  {"author", nullptr},
                  {"isbn", record["book_isbn"]},
                  {"cover_url", record["cover_url"]}};
        if (record["book_id"].is_number_integer())
            if (const auto found = store::BookRepository(db()).find(
                    static_cast<std::int32_t>(record["book_id"].get<std::int64_t>()))) {
                book["title"] = found->title;
                book["author"] = found->author ? Json(*found->author) : Json(nullptr);
                book["isbn"] = found->isbn ? Json(*found->isbn) : Json(nullptr);
            }
        decision["book"] = std::move(book);
    }
    return decision;
}

void PeerLoans::tellBorrower(const Json& record)
{
    // A status outside these three, such as "pending", is nothing the borrower has to be told.
    const auto status = record["status"].get<std::string>();
    if (status != "accepted" && status != "rejected" && status != "returned")
        return;
    // A request whose borrower never said its own id cannot be named to it.
    if (!record["remote_id"].is_number_integer())
        return;
    // Nothing is queued for a peer that is not active now. A message queued earlier is different:
    // deliverWaiting keeps it while the peer is inactive and counts each round as a try.
    const auto peer = PeerStore(db()).find(record["peer_id"].get<std::int64_t>());
    if (!peer || peer->status != "active")
        return;
    send(*peer, decisionOf(record));
}

// The flag is true when the lender, or the hub, has been told. False covers a copy with no
// accepted peer request, a lender no longer saved, and a message that was queued or refused; the
// copy has been given back here in each of these cases.
std::pair<store::BookCopy, bool> PeerLoans::handBack(std::int64_t copyId)
{
    // Borrowed through the hub: the hub is told, which tells the lender.
    if (hub::HubLoans::isHubCopy(db(), copyId)) {
        // Read before the hub call, so the caller gets the copy as it was before the hand-back.
        const auto copy = store::CopyRepository(db()).get(copyId);
        auto session = hub::HubSession::open();
        hub::HubLoans(db(), session).handBack(copyId);
        return {copy, true};
    }
    const auto request =
        db().read([&](SQLite::Database& c) -> std::optional<std::pair<std::int64_t, std::int64_t>> {
            SQLite::Statement s(c,
                                "SELECT id, peer_id FROM peer_borrow_requests WHERE "
                                "direction = 'outgoing' AND copy_id = ? AND status = 'accepted'");
            s.bind(1, copyId);
            if (!s.executeStep())
                return std::nullopt;
            return std::pair{s.getColumn(0).getInt64(), s.getColumn(1).getInt64()};
        });
    // If this throws, the request stays "accepted" and no message is sent. Otherwise the request
    // is closed locally first, whether or not the lender can be reached.
    const auto returned = store::CopyRepository(db()).giveBack(copyId);
    if (!request)
        return {returned, false};
    PeerRequests(db()).updateSent(request->first, "returned");
    const auto lender = PeerStore(db()).find(request->second);
    if (!lender)
        return {returned, false};
    // request->first is this library's own request id, which the lender finds as remote_id in
    // receiveHandedBack.
    return {returned,
            send(*lender, Json{{"kind", "loan_handed_back"}, {"request_id", request->first}})};
}

// Applies a lender's word to a request this library sent. It returns true only when something
// changed; an unknown request, a repeated message or one that does not fit the present status
// returns false and leaves everything as it was.
bool PeerLoans::applyDecision(const PeerRow& lender, std::int64_t ownRequestId,
                              const Json& decision)
{
    std::lock_guard lock(borrowerMutex());
    // The search includes the lender's id, so a peer can only decide requests that were sent to
    // it, even if it names the id of another one.
    const auto record = PeerRequests(db()).findSent(lender.id, ownRequestId);
    if (!record)
        return false;
    const auto before = (*record)["status"].get<std::string>();
    const auto status = decision.value("status", std::string());
    if (decision.value("kind", std::string()) == "loan_returned" || status == "returned") {
        // A return may arrive before its acceptance. The pending request then becomes "returned",
        // and an acceptance arriving later fails the status test further down, so no copy is
        // created for a loan that is already over.
        if (before != "accepted" && before != "pending")
            return false;
        if ((*record)["copy_id"].is_number_integer()) {
            try {
                store::CopyRepository(db()).giveBack((*record)["copy_id"].get<std::int64_t>());
            } catch (const store::MissingRecord&) {
                // already given back or removed by the user
            } catch (const store::RecordConflict&) {
            }
        }
        PeerRequests(db()).updateSent(ownRequestId, "returned");
        // The lender has the book back: on this side, the borrower's, it was reclaimed.
        notifyLoans(db(), "book_reclaimed", (*record)["book_title"].get<std::string>(),
                    peerNameOf(lender), ownRequestId);
        return true;
    }
    // Only a pending request can be rejected; a late or repeated rejection does not undo a loan
    // that was accepted.
    if (status == "rejected") {
        if (before != "pending")
            return false;
        PeerRequests(db()).updateSent(ownRequestId, "rejected");
        notifyLoans(db(), "borrow_rejected", (*record)["book_title"].get<std::string>(),
                    peerNameOf(lender), ownRequestId);
        return true;
    }
    // The copy_id test makes a repeated acceptance harmless: the first one stores the copy's id,
    // so the second returns here instead of adding another copy.
    if (status != "accepted" || (before != "pending" && before != "accepted") ||
        (*record)["copy_id"].is_number_integer())
        return false;

    const auto dueText = boundedText(decision, "due_date");
    // A due date that is not a calendar day is dropped, and the loan is still accepted without
    // one.
    const auto due = dueText && store::isCalendarDay(*dueText) ? dueText : std::nullopt;
    const auto book = decision.contains("book") && decision["book"].is_object() ? decision["book"]
                                                                                : Json::object();
    const auto title =
        boundedText(book, "title").value_or((*record)["book_title"].get<std::string>());
    const auto isbn = boundedText(book, "isbn");
    // Present in entries built by decisionsFor, where "id" is the lender's row, but not in
    // messages from decisionOf. When it is missing, the COALESCE below keeps the remote_id already
    // stored.
    const auto remoteId = wholeNumber(decision, "id");
    const auto markAccepted = [&](SQLite::Database& c, std::int64_t copyId) {
        SQLite::Statement update(c,
                                 "UPDATE peer_borrow_requests SET status = 'accepted', "
                                 "copy_id = ?, due_date = ?, remote_id = COALESCE(?, remote_id), "
                                 "updated_at = ? WHERE id = ?");
        update.bind(1, copyId);
        store::bindOptional(update, 2, due);
        store::bindOptional(update, 3, remoteId);
        update.bind(4, store::utcNowText());
        update.bind(5, ownRequestId);
        update.exec();
    };
    // A request accepted earlier whose copy never came (an older core waited for the library's
    // set-up) gets it now.
    db().write([&](SQLite::Database& c) {
        const circulation::LentBook lent{title, boundedText(book, "author"), isbn,
                                         boundedText(book, "cover_url")};
        markAccepted(c, circulation::addBorrowedCopy(c, lent, peerNameOf(lender),
                                                     static_cast<std::int32_t>(lender.id), due,
                                                     "peer"));
    });
    // A request an older core accepted was announced then: one "accepted" notice per request.
    if (before != "accepted")
        notifyLoans(db(), "borrow_accepted", title, peerNameOf(lender), ownRequestId);
    return true;
}

void PeerLoans::receiveReturned(const PeerRow& caller, std::int64_t requestId)
{
    applyDecision(caller, requestId, Json{{"kind", "loan_returned"}});
}

// Lender's side of handBack. Only an accepted request is closed, so a repeated message adds no
// second notice. It uses PeerRequests::decide rather than the method of this class, which would
// send a "returned" message back to the borrower who just reported it.
void PeerLoans::receiveHandedBack(const PeerRow& caller, std::int64_t requestId)
{
    const auto record = PeerRequests(db()).findReceived(caller.id, requestId);
    if (!record || (*record)["status"] != "accepted")
        return;
    PeerRequests(db()).decide((*record)["id"].get<std::int64_t>(), "returned");
    // The borrower gave the book back: on this side, the lender's, it was returned.
    notifyLoans(db(), "book_returned", (*record)["book_title"].get<std::string>(),
                peerNameOf(caller), (*record)["id"].get<std::int64_t>());
}

// Status queries and offers are handled before request_id is required, because they do not carry
// one. Decisions and returns are answered with 200 even if they change nothing, so a sender
// repeating a message it already delivered sees it as taken and stops.
std::pair<int, Json> PeerLoans::receive(const PeerRow& caller, const Json& message)
{
    const auto kind = message.value("kind", std::string());
    const auto requestId = wholeNumber(message, "request_id");
    std::pair<int, Json> answer{200, Json{{"success", true}}};
    if (kind == "loan_status_query") {
        const auto ids = message.contains("request_ids") ? message["request_ids"] : Json::array();
        for (const auto& entry : decisionsFor(caller, ids)["requests"])
            if (entry.value("status", std::string()) != "pending")
                send(caller,
                     entry.value("status", std::string()) == "returned"
                         ? Json{{"kind", "loan_returned"}, {"request_id", entry["request_id"]}}
                         : Json{{"kind", "loan_decision"},
                                {"request_id", entry["request_id"]},
                                {"status", entry["status"]},
                                {"due_date", entry["due_date"]},
                                {"book", entry["book"]}});
    } else if (kind == "loan_offer") {
        answer = PeerExchange(installation_).receiveLoanOffer(caller, message);
    } else if (!requestId) {
        answer = {400, Json{{"error", "\"request_id\" must be a whole number"}}};
    } else if (kind == "borrow_request") {
        answer = PeerExchange(installation_).receiveBorrowRequest(caller, message);
        // Through the relay the answer is a message of its own.
        if (answer.second.value("status", std::string()) == "accepted")
            send(caller, answer.second);
    } else if (kind == "loan_decision") {
        applyDecision(caller, *requestId, message);
    } else if (kind == "loan_returned") {
        receiveReturned(caller, *requestId);
    } else if (kind == "loan_handed_back") {
        receiveHandedBack(caller, *requestId);
    } else {
        answer = {400, Json{{"error", "Unknown loan message"}}};
    }
    // The peer is back: what waited for it goes now.
    deliverWaiting(caller.id);
    return answer;
}

Json PeerLoans::decisionsFor(const PeerRow& borrower, const Json& requestIds) const
{
    Json list = Json::array();
    if (!requestIds.is_array())
        return Json{{"requests", list}};
    PeerRequests requests(db());
    std::size_t asked = 0;
    for (const auto& id : requestIds) {
        // Only whole numbers count towards the limit of 1000; further ones are skipped. Ids
        // unknown for this borrower are left out of the list without an error, so the answer may
        // be shorter than the question.
        if (!id.is_number_integer() || ++asked > 1000)
            continue;
        const auto record = requests.findReceived(borrower.id, id.get<std::int64_t>());
        if (!record)
            continue;
        auto entry = decisionOf(*record);
        entry.erase("kind");
        // The lender's own row id, which applyDecision on the borrower's side stores as remote_id.
        entry["id"] = (*record)["id"];
        entry["status"] = (*record)["status"];
        list.push_back(std::move(entry));
    }
    return Json{{"requests", list}};
}

// Makes one delivery try and does not touch the outbox; the caller passes the result to settle.
// Taken and Refused are final, Waits asks for another try. It can throw, for instance when the
// keys are missing, and both callers turn that into Waits.
PeerLoans::Try PeerLoans::attempt(const PeerRow& peer, const std::string& message)
{
    const auto& keys = installation_.requireKeys();
    // Text that is not a JSON object can never be delivered, so it is refused at once instead of
    // using up its tries.
    auto payload = Json::parse(message, nullptr, false);
    if (!payload.is_object())
        return {Try::Outcome::Refused, "not a message"};
    std::string why = "this library has neither an address nor a relay mailbox for the peer";
    if (peer.hasNetworkAddress()) {
        try {
            // An offer goes where libraries have always taken offers.
            const bool offer = payload.value("kind", std::string()) == "loan_offer";
            const auto answer =
                PeerClient(peer.url, kDirectTimeout)
                    .signedPost(keys, *peer.ed25519PublicKey, offer ? kOfferPath : kPath, payload);
            // Taken only when the library says so; an offer's answer says it took it.
            const bool taken = answer.status >= 200 && answer.status < 300 &&
                               (!offer || (answer.body.is_object() &&
                                           answer.body.value("success", false) == true));
            if (taken)
                return {Try::Outcome::Taken, ""};
            // A clear refusal ends the try without using the relay, as the library has already
            // answered. Anything else falls through to the mailbox: a 503, a timeout, or a 200 to
            // an offer without "success": true.
            if (!answerWaits(answer) && answer.status >= 400) {
                std::clog << "Loan message refused by peer " << peer.id << ": "
                          << answer.body.dump() << std::endl;
                return {Try::Outcome::Refused, refusalReason(answer)};
            }
            why = "the peer answered " + std::to_string(answer.status);
        } catch (const std::exception& e) {
            why = e.what();
        }
    }
    if (peer.hasRelayMailbox()) {
        // Set for each try on the parsed payload, not in the stored text, so a message that waited
        // for days is signed with the time it is really sent.
        payload["sent_at"] = devices::SyncSignature::unixNow();
        const auto envelope = crypto::SignedMessage::sign(
            kRelayContext, kRelayType, keys.ed25519(),
            [&](std::string_view text) { return keys.sign(text); }, payload);
        // An empty string means the deposit succeeded. Taken then says that the relay has the
        // message, not that the peer has read it.
        const auto outcome = PeerExchange(installation_).attemptDeposit(peer.id, envelope);
        if (outcome.empty())
            return {Try::Outcome::Taken, ""};
        why += "; relay: " + outcome;
    }
    return {Try::Outcome::Waits, why};
}

// Returns true only if the message was taken on this first try. False may mean that it waits in
// the outbox or that it was refused.
bool PeerLoans::send(const PeerRow& peer, Json message)
{
    const auto text = message.dump();
    // Stored before the first try and already due, so a message interrupted by a crash is picked
    // up by the next deliverWaiting. The write ends before any network call, so the database is
    // not held while the peer is slow.
    const auto id = db().write([&](SQLite::Database& c) {
        SQLite::Statement s(c, "INSERT INTO peer_loan_outbox (peer_id, message, attempts, "
                               "next_attempt_at, created_at) VALUES (?, ?, 0, ?, ?)");
        const auto now = store::utcNowText();
        s.bind(1, peer.id);
        s.bind(2, text);
        s.bind(3, now);
        s.bind(4, now);
        s.exec();
        return c.getLastInsertRowid();
    });
    Try tried;
    try {
        tried = attempt(peer, text);
    } catch (const std::exception& e) {
        tried = {Try::Outcome::Waits, e.what()};
    }
    settle(id, text, tried, false, std::chrono::seconds(kLoanRetrySeconds[0]));
    if (tried.outcome == Try::Outcome::Waits)
        std::clog << "Loan message for peer " << peer.id << " waits: " << tried.why << std::endl;
    return tried.outcome == Try::Outcome::Taken;
}

void PeerLoans::settle(std::int64_t outboxId, const std::string& message, const Try& tried,
                       bool lastTry, std::chrono::seconds wait)
{
    const bool waits = tried.outcome == Try::Outcome::Waits;
    // An offer ends as "delivered", "refused" or, when the last try still has to wait, "failed".
    // Only "pending" keeps its copy held.
    const auto offerStatus = tried.outcome == Try::Outcome::Taken     ? "delivered"
                             : tried.outcome == Try::Outcome::Refused ? "refused"
                             : lastTry                                ? "failed"
                                                                      : "pending";
    // The outbox row and the offer are settled in one write, so the offer's status does not drift
    // from that of its message, and a held copy is let go together with it.
    db().write([&](SQLite::Database& c) {
        settleOutboxTry(c, "peer_loan_outbox", outboxId, !waits || lastTry, tried.why, wait);
        followOffer(c, message, offerStatus, tried.why);
    });
}

// Returns the offer's status after the first try, which may still be "pending", or JSON null when
// the copy was not available; in that case nothing is stored or sent.
Json PeerLoans::offer(const PeerRow& peer, const Json& book, std::int64_t copyId)
{
    const auto offerId = db().write([&](SQLite::Database& c) -> std::optional<std::int64_t> {
        // The copy is held for this offer: nobody else is lent it meanwhile.
        SQLite::Statement hold(c, "UPDATE copies SET status = 'offered' WHERE id = ? AND "
                                  "status = 'available'");
        hold.bind(1, copyId);
        // The status test in the UPDATE decides who gets the copy: of two offers for the same one,
        // the second changes no row and stops here.
        if (hold.exec() == 0)
            return std::nullopt;
        SQLite::Statement s(c, "INSERT INTO peer_loan_offers (peer_id, book_title, copy_id, "
                               "status, created_at, updated_at) VALUES (?, ?, ?, 'pending', ?, ?)");
        const auto now = store::utcNowText();
        s.bind(1, peer.id);
        s.bind(2, book.value("book_title", std::string()));
        s.bind(3, copyId);
        s.bind(4, now);
        s.bind(5, now);
        s.exec();
        return c.getLastInsertRowid();
    });
    if (!offerId)
        return Json(nullptr);
    Json message = book;
    message["kind"] = "loan_offer";
    message["offer_id"] = *offerId;
    send(peer, std::move(message));
    return *offerStatus(*offerId);
}

std::optional<Json> PeerLoans::offerStatus(std::int64_t offerId) const
{
    return db().read([&](SQLite::Database& c) -> std::optional<Json> {
        SQLite::Statement s(c, "SELECT peer_id, book_title, status, last_error, updated_at FROM "
                               "peer_loan_offers WHERE id = ?");
        s.bind(1, offerId);
        if (!s.executeStep())
            return std::nullopt;
        Json status{{"id", offerId},
                    {"peer_id", s.getColumn(0).getInt64()},
                    {"book_title", s.getColumn(1).getString()},
                    {"status", s.getColumn(2).getString()},
                    {"updated_at", s.getColumn(4).getString()}};
        if (!s.getColumn(3).isNull())
            status["error"] = s.getColumn(3).getString();
        return status;
    });
}

// With a peer given, sends everything waiting for it, even if its next try is not due yet; without
// one, sends what is due for all peers. Returns how many messages were taken.
int PeerLoans::deliverWaiting(std::optional<std::int64_t> peerId)
{
    struct Waiting
    {
        std::int64_t id;
        std::int64_t peerId;
        std::string message;
        int attempts;
    };
    // The rows are read into memory first, so no read is open during the network calls. Ordering
    // by id sends older messages first, so an acceptance is tried before a later return.
    const auto due = db().read([&](SQLite::Database& c) {
        SQLite::Statement s(c, "SELECT id, peer_id, message, attempts FROM peer_loan_outbox "
                               "WHERE (?1 IS NULL AND next_attempt_at <= ?2) OR peer_id = ?1 "
                               "ORDER BY id");
        store::bindOptional(s, 1, peerId);
        s.bind(2, store::utcNowText());
        std::vector<Waiting> out;
        while (s.executeStep())
            out.push_back({s.getColumn(0).getInt64(), s.getColumn(1).getInt64(),
                           s.getColumn(2).getString(), s.getColumn(3).getInt()});
        return out;
    });
    int delivered = 0;
    PeerStore peers(db());
    for (const auto& entry : due) {
        const auto peer = peers.find(entry.peerId);
        Try tried{Try::Outcome::Waits, "the peer is not active"};
        if (peer && peer->status == "active") {
            try {
                tried = attempt(*peer, entry.message);
            } catch (const std::exception& e) {
                tried = {Try::Outcome::Waits, e.what()};
            }
        }
        const bool lastTry = entry.attempts + 1 >= kMaxLoanAttempts;
        // The stored count picks the wait and stops at the last entry: 1 gives 120 seconds, and 4
        // or more gives 3600.
        const auto wait = kLoanRetrySeconds[std::min<std::size_t>(
            static_cast<std::size_t>(entry.attempts), kLoanRetrySeconds.size() - 1)];
        settle(entry.id, entry.message, tried, lastTry, std::chrono::seconds(wait));
        if (tried.outcome == Try::Outcome::Taken)
            ++delivered;
        else if (tried.outcome == Try::Outcome::Refused || lastTry)
            std::clog << "Loan message for peer " << entry.peerId << " given up: " << tried.why
                      << std::endl;
    }
    return delivered;
}

void PeerLoans::installRelayHandler()
{
    // The handler looks up the installation for each message instead of capturing one. It returns
    // true on every path, also when applying the message failed.
    relay::RelayInbox::setHandler(kRelayType, [](const relay::InboxMessage& message) {
        const auto opened = crypto::SignedMessage::open(kRelayContext, kRelayType, message.body);
        if (!opened)
            return true; // unsigned or forged: dropped
        try {
            const auto installation = devices::LocalInstallation::current();
            // Only the key stored for an active peer speaks for it.
            const auto caller = PeerStore(*installation.database).findActiveByKey(opened->from);
            if (!caller)
                return true;
            // The answer is not used, as there is no open request to reply to. This is why receive
            // sends an automatic acceptance as a separate message.
            PeerLoans(installation).receive(*caller, opened->payload);
            PeerStore(*installation.database).touch(caller->id);
        } catch (const std::exception& e) {
            std::clog << "Relay loan message dropped: " << e.what() << std::endl;
        }
        return true;
    });
}

} // namespace vellumora::core::peers
