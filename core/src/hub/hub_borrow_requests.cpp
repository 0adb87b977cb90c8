/*
 * Sends this library's borrow requests to the hub and reads back the answers. Each call first
 * takes the registration from the shared session, since both the path and the write token come
 * from it. Reading and clearing give an empty result without one, while creating, resolving and
 * cancelling demand it. Accepting a request and following the state of loans are handed to
 * HubLoans, which works on the local database and the same session.
 */
#include "core/hub/hub_borrow_requests.h"

#include "core/core_context.h"
#include "core/hub/hub_json.h"
#include "core/hub/hub_loans.h"

namespace vellumora::core::hub {

namespace {

// The segment follows requestsPath, giving for instance
// ".../borrow-requests/incoming?state=closed".
const char* segmentOf(BorrowDirection direction)
{
    return direction == BorrowDirection::Incoming ? "/incoming" : "/outgoing";
}

} // namespace

std::string HubBorrowRequests::requestsPath(const HubRegistration& me) const
{
    return HubSession::nodePath(me.config.nodeId) + "/borrow-requests";
}

protocol::CoreHubBorrowRequest HubBorrowRequests::create(const std::string& lenderNodeId,
                                                         const std::string& isbn,
                                                         const std::string& bookTitle)
{
    const auto me = session_.requireRegistration();
    const Json body{{"lender_node_id", lenderNodeId}, {"isbn", isbn}, {"book_title", bookTitle}};
    return HubJson::borrowRequest(session_.client().post(requestsPath(me), body, &me.writeToken));
}

// Only the exact text "accept" takes the loan path; any other decision is posted to the hub as
// given, and `loanDurationDays` is then ignored.
protocol::CoreHubBorrowRequest
HubBorrowRequests::resolve(std::int64_t requestId, const std::string& decision,
                           std::optional<std::int32_t> loanDurationDays)
{
    // Accepting lends the book: a loan opens here and the hub learns its due date.
    if (decision == "accept")
        return HubLoans(*CoreContext::instance().database(), session_)
            .accept(requestId, loanDurationDays);
    const auto me = session_.requireRegistration();
    return HubJson::borrowRequest(
        session_.client().post(requestsPath(me) + "/" + std::to_string(requestId) + "/resolve",
                               Json{{"decision", decision}}, &me.writeToken));
}

// The content of the hub's answer is dropped, so the caller learns of a failure only through an
// exception.
void HubBorrowRequests::cancel(std::int64_t requestId)
{
    const auto me = session_.requireRegistration();
    session_.client().post(requestsPath(me) + "/" + std::to_string(requestId) + "/cancel",
                           Json::object(), &me.writeToken);
}

std::vector<protocol::CoreHubBorrowRequest> HubBorrowRequests::list(BorrowDirection direction)
{
    // Having no registration is a normal state here: the result is empty and the hub is not
    // contacted.
    const auto me = session_.registration();
    if (!me)
        return {};
    // All states are fetched, not only the open ones, because follow below needs to see requests
    // that have moved on, such as returned books.
    const auto answer = session_.client().get(
        requestsPath(*me) + segmentOf(direction) + "?state=all", &me->writeToken);
    // The list tells how the loans made through the hub stand: both sides follow it.
    try {
        // Following is a side effect of listing. An exception thrown here is swallowed so that the
        // caller still gets the list already fetched; a failure of the request above is not
        // caught.
        HubLoans(*CoreContext::instance().database(), session_)
            .follow(direction, HubJson::arrayField(answer, "requests"));
    } catch (const std::exception&) {
        // No database (a core not initialised): nothing to follow.
    }
    return HubJson::list(answer, "requests", &HubJson::borrowRequest);
}

// The hub sends the closed requests themselves and they are counted here, so the cost grows with
// their number.
std::int64_t HubBorrowRequests::countClosed(BorrowDirection direction)
{
    const auto me = session_.registration();
    if (!me)
        return 0;
    const auto answer = session_.client().get(
        requestsPath(*me) + segmentOf(direction) + "?state=closed", &me->writeToken);
    return static_cast<std::int64_t>(HubJson::arrayField(answer, "requests").size());
}

std::uint64_t HubBorrowRequests::deleteClosed(BorrowDirection direction)
{
    const auto me = session_.registration();
    if (!me)
        return 0;
    const auto answer = session_.client().del(requestsPath(*me) + segmentOf(direction) + "/closed",
                                              &me->writeToken);
    const auto deleted = HubJson::integer(answer, "deleted");
    // A negative number would wrap in the unsigned result, -1 becoming 18446744073709551615, so it
    // is reported as 0.
    return deleted < 0 ? 0 : static_cast<std::uint64_t>(deleted);
}

} // namespace vellumora::core::hub
