#pragma once

#include "core/devices/local_installation.h"
#include "core/peers/peer_requests.h"
#include "core/peers/peer_store.h"
#include "core/store/books/copy_repository.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace vellumora::core::peers {

using Json = nlohmann::ordered_json;

// A loan between two connected libraries, kept the same on both sides. The lender (who holds the
// book) and the borrower each have the request; they tell each other what changes with signed
// messages, which always name the borrower's id of the request:
//
//   "borrow_request"    {"request_id", "book_isbn"?, "book_title", "book_id"?}
//                       borrower → lender, when the lender is reached through its relay only
//   "loan_decision"     {"request_id", "status": "accepted" | "rejected", "due_date"?, "book"?}
//                       lender → borrower; "book" {"title", "author", "isbn", "cover_url"}
//   "loan_returned"     {"request_id"}  lender → borrower: the book is back with its lender
//   "loan_handed_back"  {"request_id"}  borrower → lender: the borrower gave the book back
//   "loan_status_query" {"request_ids"} borrower → lender: answered with the decisions above
//   "loan_offer"        {"offer_id", "book_isbn"?, "book_title", "book_id"?}
//                       lender → borrower: the lender offers to lend the book; taken directly
//                       at POST /api/peers/offer, as libraries always took offers
//
// A message is taken only from the active peer the request belongs to, under the key stored for
// that peer: directly, a signed call of the peer listener (POST /api/peers/loan); through a relay
// mailbox, a message signed with the same key (crypto::SignedMessage). Every change it makes is
// made once: a message received twice (a retry, both channels) changes nothing more.
//
// What must reach the other library waits in an outbox until it was taken: directly when the
// peer has an address on the network, else through its relay mailbox; a message neither took is
// tried again later (on the relay poller's rounds, when that peer calls, and when the borrower
// asks how its requests stand), for about a week. A signed refusal of the peer (a 4xx answer
// other than "not now") ends it: it is not tried again, and an offer shows as refused with the
// peer's reason.
class PeerLoans
{
public:
    static constexpr const char* kPath = "/api/peers/loan";
    static constexpr const char* kOfferPath = "/api/peers/offer";
    static constexpr const char* kRelayType = "peer_loan";
    static constexpr std::string_view kRelayContext = "vellumora-peer-loan-v1";

    explicit PeerLoans(devices::LocalInstallation installation)
        : installation_(std::move(installation))
    {
    }

    // The lender decides on a received request (PUT /api/peers/requests/<id>) and the borrower is
    // told. See PeerRequests::decide for what each status changes here.
    Json decide(std::int64_t requestId, const std::string& status,
                std::optional<int> durationDays = std::nullopt);
    // A request just received from an active peer is accepted at once when this library approves
    // loans by itself and a copy is available; answers the decision to hand back, or none.
    std::optional<Json> decideByItself(std::int64_t requestId);
    // A loan was returned from the loans screen: the peer request it belongs to closes too.
    void loanReturned(std::int64_t loanId);
    // The same on the core's process-wide installation, for a loan to a connected library or one
    // made through the hub (hub::HubLoans); a failure to tell the borrower is only logged (the
    // message waits), never the return's failure.
    static void afterLoanReturned(std::int64_t loanId);

    // The borrower gives a borrowed copy back (POST /api/peers/return_book): the copy leaves this
    // library and, for a copy borrowed from a peer or through the hub, the lender is told.
    // Answers the copy's record and whether the lender was told now.
    std::pair<store::BookCopy, bool> handBack(std::int64_t copyId);
    // The lender's decision on the borrower's request `ownRequestId`, however it came (the answer
    // to the request, a message, the status refresh): an accepted request gets its borrowed copy
    // naming the lender, with the due date. Answers true when something changed.
    bool applyDecision(const PeerRow& lender, std::int64_t ownRequestId, const Json& decision);

    // A message of `caller`, an active peer that signed it. Answers the status and body for a
    // direct call.
    std::pair<int, Json> receive(const PeerRow& caller, const Json& message);
    // What the lender tells about the borrower's requests (decisions, returns), for the status
    // refresh: {"requests": [{"request_id", "id", "status", "due_date"?, "book"?}]}.
    Json decisionsFor(const PeerRow& borrower, const Json& requestIds) const;
    // The message that tells the borrower how a received request stands.
    Json decisionOf(const Json& record) const;

    // Offers `book` ({"book_isbn"?, "book_title", "book_id"?}) to `peer` through the outbox
    // and follows its delivery; answers offerStatus() once it was tried, or null when `copyId`
    // is no longer available. The copy shows as "offered" and is lent to nobody else while the
    // offer waits; it is available again once the other library took the offer, refused it, or
    // the offer was given up.
    Json offer(const PeerRow& peer, const Json& book, std::int64_t copyId);
    // How an offer stands: {"id", "peer_id", "book_title", "status": "pending" | "delivered" |
    // "refused" | "failed", "error"? (why it waits or failed, or the other library's reason for
    // refusing it), "updated_at"}; none for an offer this library does not hold (its peer was
    // removed). Only an answer of the other library that says it took the offer delivers it.
    std::optional<Json> offerStatus(std::int64_t offerId) const;

    // Queues `message` for `peer` and tries it now; answers true when the peer took it.
    bool send(const PeerRow& peer, Json message);
    // Tries the queued messages whose time has come (or all of one peer's, when it is back).
    // Answers how many were delivered.
    int deliverWaiting(std::optional<std::int64_t> peerId = std::nullopt);

    // The relay inbox handler of the loan messages, for the core's process-wide installation.
    static void installRelayHandler();

private:
    store::Database& db() const { return *installation_.database; }
    // One try of a message: taken; refused by the peer with its reason (not tried again); or
    // waiting, with why.
    struct Try
    {
        enum class Outcome { Taken, Refused, Waits };
        Outcome outcome = Outcome::Waits;
        std::string why;
    };
    Try attempt(const PeerRow& peer, const std::string& message);
    // Records a try of outbox row `outboxId`: gone once taken, refused or on its last try, else
    // tried again after `wait`; the offer it carries follows.
    void settle(std::int64_t outboxId, const std::string& message, const Try& tried, bool lastTry,
                std::chrono::seconds wait);
    void tellBorrower(const Json& record);
    void receiveHandedBack(const PeerRow& caller, std::int64_t requestId);
    void receiveReturned(const PeerRow& caller, std::int64_t requestId);

    devices::LocalInstallation installation_;
};

} // namespace vellumora::core::peers
