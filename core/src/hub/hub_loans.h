#pragma once

#include "core/hub/hub_borrow_requests.h"
#include "core/hub/hub_session.h"
#include "core/store/database.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace vellumora::core::hub {

// Loans through the hub's borrow requests, between libraries that only follow each other, kept
// the same on both sides as the hub holds them:
//   - the lender accepts a request by lending an available copy for the loan's duration (the
//     default one unless the lender chose another);
//     the hub learns the due date with the acceptance;
//   - the borrower, when its list shows the request accepted, keeps a borrowed copy naming the
//     lender with that due date;
//   - either side says the book is back (the lender took it back, the borrower handed it back);
//     the other side, when its list shows the request returned, closes its loan or lets its
//     copy go.
// The link between a request and the local loan or copy is table hub_loans.
class HubLoans
{
public:
    HubLoans(store::Database& db, HubSession& session) : db_(db), session_(session) {}

    // The lender's acceptance, lending for `durationDays` where the loan settings allow a
    // duration per book (CoreError outside 1 to 365 days), else for the default duration.
    // peers::PeerRequests::NoAvailableCopy without an available copy of the
    // requested ISBN (nothing changes then, here or on the hub).
    protocol::CoreHubBorrowRequest accept(std::int64_t requestId,
                                          std::optional<std::int32_t> durationDays = {});
    // What the hub's list of one direction says about the loans (JSON request records).
    void follow(BorrowDirection direction, const nlohmann::ordered_json& requests);
    // The lender's loan `loanId` came back: the hub is told (or told later, when it cannot be
    // now). False when it is no loan made through the hub.
    bool loanReturned(std::int64_t loanId);
    // The borrower hands the borrowed copy back: the hub is told first (its failure is this
    // call's: the copy stays), then the copy leaves the library. False when it is no copy
    // borrowed through the hub.
    bool handBack(std::int64_t copyId);

    // loanReturned on the core's process-wide database, for a loan returned on the loans screen;
    // failures are only logged.
    static void afterLoanReturned(std::int64_t loanId);
    // Whether `copyId` is a copy borrowed through the hub, on the process-wide database.
    static bool isHubCopy(store::Database& db, std::int64_t copyId);

private:
    void tellReturned(std::int64_t requestId);

    store::Database& db_;
    HubSession& session_;
};

} // namespace vellumora::core::hub
