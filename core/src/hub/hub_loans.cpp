/*
 * Ties borrow requests on the hub to loans and copies in the local database through rows of
 * hub_loans. A lender's row points to a loan and is written when a request is accepted; a
 * borrower's row points to a borrowed copy and is written when a list shows the request accepted.
 * The row is the memory of what was already done: it keeps a repeated list from acting twice and
 * is deleted once the return is settled. Returns can start locally or arrive with a list, and a
 * lender's return the hub did not hear of is flagged and told again later.
 */
#include "core/hub/hub_loans.h"

#include "core/circulation/library_loans.h"
#include "core/circulation/loan_settings.h"
#include "core/core_context.h"
#include "core/hub/hub_json.h"
#include "core/peers/peer_requests.h"
#include "core/store/books/copy_repository.h"
#include "core/store/circulation/loan_repository.h"
#include "core/store/sql/record_errors.h"
#include "core/store/sql/sql_values.h"
#include "core/store/statistics/calendar_day.h"

#include <SQLiteCpp/Statement.h>

#include <iostream>
#include <mutex>

namespace vellumora::core::hub {

namespace {

using Json = nlohmann::ordered_json;

// One row of hub_loans. Rows written here carry a loan id for the role "lender" and a copy id for
// "borrower"; the other one stays empty.
struct HubLoanRow
{
    std::int64_t requestId = 0;
    std::string role;
    std::optional<std::int64_t> loanId;
    std::optional<std::int64_t> copyId;
    bool returnPending = false;
};

// The column name goes into the SQL text itself, so it must be a literal from the code, such as
// "loan_id"; only the value is bound.
std::optional<HubLoanRow> findLink(store::Database& db, const char* where, std::int64_t value)
{
    return db.read([&](SQLite::Database& c) -> std::optional<HubLoanRow> {
        SQLite::Statement s(c, std::string("SELECT request_id, role, loan_id, copy_id, "
                                           "return_pending FROM hub_loans WHERE ") +
                                   where + " = ?");
        s.bind(1, value);
        if (!s.executeStep())
            return std::nullopt;
        HubLoanRow row{s.getColumn(0).getInt64(), s.getColumn(1).getString()};
        // NULL has to be tested, because reading it as an integer gives 0, which would look like
        // an id.
        if (!s.getColumn(2).isNull())
            row.loanId = s.getColumn(2).getInt64();
        if (!s.getColumn(3).isNull())
            row.copyId = s.getColumn(3).getInt64();
        row.returnPending = s.getColumn(4).getInt() != 0;
        return row;
    });
}

void forgetLink(store::Database& db, std::int64_t requestId)
{
    db.write([&](SQLite::Database& c) {
        SQLite::Statement s(c, "DELETE FROM hub_loans WHERE request_id = ?");
        s.bind(1, requestId);
        s.exec();
    });
}

// Missing, not a string and empty all give nothing, so callers can chain fallbacks with value_or.
// Unlike the HubJson readers it does not throw for a wrong kind.
std::optional<std::string> textOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string() || it->get<std::string>().empty())
        return std::nullopt;
    return it->get<std::string>();
}

// A loan just opened that the hub did not take: as if it never was.
void undoLoan(store::Database& db, std::int32_t loanId, std::int64_t copyId)
{
    db.write([&](SQLite::Database& c) {
        SQLite::Statement loan(c, "DELETE FROM loans WHERE id = ?");
        loan.bind(1, loanId);
        loan.exec();
        // The status condition leaves a copy alone that is no longer marked as loaned.
        SQLite::Statement copy(c, "UPDATE copies SET status = 'available' WHERE id = ? AND "
                                  "status = 'loaned'");
        copy.bind(1, copyId);
        copy.exec();
    });
}

// One list is followed at a time: two lists arriving together make one copy per request.
std::mutex& followMutex()
{
    // A single mutex for the process, so separate HubLoans objects also wait for each other.
    static std::mutex mutex;
    return mutex;
}

} // namespace

// Works in a fixed order: find the open request, settle the duration, pick a copy, open the loan,
// tell the hub, store the link. The loan comes before the answer to the hub because its due date
// is part of that answer, and because the copy must be taken before it is promised.
protocol::CoreHubBorrowRequest HubLoans::accept(std::int64_t requestId,
                                                std::optional<std::int32_t> durationDays)
{
    const auto me = session_.requireRegistration();
    const auto path = HubSession::nodePath(me.config.nodeId) + "/borrow-requests";
    std::optional<Json> request;
    const auto open = session_.client().get(path + "/incoming?state=open", &me.writeToken);
    for (const auto& r : HubJson::arrayField(open, "requests"))
        if (r.value("id", std::int64_t{0}) == requestId)
            request = r;
    // Not ours or no longer pending: the hub says so in its own words.
    if (!request || request->value("status", std::string()) != "pending")
        return HubJson::borrowRequest(
            session_.client().post(path + "/" + std::to_string(requestId) + "/resolve",
                                   Json{{"decision", "accept"}}, &me.writeToken));

    // A duration out of range is refused before anything is lent.
    const int days = circulation::LoanSettings(db_).durationOf(durationDays);
    peers::RequestedBook book;
    book.isbn = textOf(*request, "isbn");
    const auto copy = peers::PeerRequests(db_).availableCopy(book);
    if (!copy)
        throw peers::PeerRequests::NoAvailableCopy();
    // Falls back from display name to node id to "Library"; an empty name counts as absent too.
    const auto borrower = textOf(*request, "requester_display_name")
                              .value_or(textOf(*request, "requester_node_id").value_or("Library"));
    circulation::LibraryLoan lent;
    try {
        lent = circulation::lendToLibrary(db_, borrower, *copy, days);
    } catch (const store::RecordConflict&) {
        throw peers::PeerRequests::NoAvailableCopy(); // lent meanwhile
    }
    try {
        const auto answer = HubJson::borrowRequest(session_.client().post(
            path + "/" + std::to_string(requestId) + "/resolve",
            Json{{"decision", "accept"}, {"due_date", lent.dueDate}}, &me.writeToken));
        // This row is how loanReturned later gets from the local loan back to the hub's request.
        db_.write([&](SQLite::Database& c) {
            SQLite::Statement s(c, "INSERT OR REPLACE INTO hub_loans (request_id, role, loan_id) "
                                   "VALUES (?, 'lender', ?)");
            s.bind(1, requestId);
            s.bind(2, lent.loanId);
            s.exec();
        });
        return answer;
    } catch (...) {
        undoLoan(db_, lent.loanId, *copy);
        throw;
    }
}

// Brings local records in line with a list of requests, and may see the same list many times.
// Request 12, outgoing and accepted, adds a copy and a row the first time; the second time the row
// is found and nothing happens. An error while handling one request is logged and the loop goes on
// with the next.
void HubLoans::follow(BorrowDirection direction, const Json& requests)
{
    if (!requests.is_array())
        return;
    std::lock_guard lock(followMutex());
    for (const auto& r : requests) {
        const auto id = r.value("id", std::int64_t{0});
        const auto status = r.value("status", std::string());
        const auto link = findLink(db_, "request_id", id);
        try {
            if (direction == BorrowDirection::Outgoing) {
                if (status == "accepted" && !link) {
                    const circulation::LentBook lent{r.value("book_title", std::string()),
                                                     std::nullopt, textOf(r, "isbn"), std::nullopt};
                    const auto lender = textOf(r, "lender_display_name")
                                            .value_or(r.value("lender_node_id", std::string()));
                    // A due date that is no calendar day is dropped, so the copy is still added,
                    // just without a date.
                    auto due = textOf(r, "due_date");
                    if (due && !store::isCalendarDay(*due))
                        due.reset();
                    // Copy and row belong in the same write: a copy stored without its row would
                    // be added again by the next list.
                    db_.write([&](SQLite::Database& c) {
                        const auto copyId =
                            circulation::addBorrowedCopy(c, lent, lender, std::nullopt, due, "hub");
                        SQLite::Statement s(c, "INSERT INTO hub_loans (request_id, role, copy_id) "
                                               "VALUES (?, 'borrower', ?)");
                        s.bind(1, id);
                        s.bind(2, copyId);
                        s.exec();
                    });
                } else if (status != "accepted" && status != "pending" && link && link->copyId) {
                    // Back with its lender: the copy leaves this library.
                    try {
                        // A copy that is gone or cannot be given back does not keep the link
                        // alive. Other errors leave this block before forgetLink, so the row stays
                        // for the next list.
                        store::CopyRepository(db_).giveBack(*link->copyId);
                    } catch (const store::MissingRecord&) {
                    } catch (const store::RecordConflict&) {
                    }
                    forgetLink(db_, id);
                }
            } else if (link && link->role == "lender") {
                if (status == "returned") {
                    if (link->loanId) {
                        try {
                            // A loan already closed or deleted here is no obstacle; the link is
                            // dropped all the same.
                            store::LoanRepository(db_).markReturned(
                                static_cast<std::int32_t>(*link->loanId), store::localToday());
                        } catch (const store::RecordConflict&) {
                        } catch (const store::MissingRecord&) {
                        }
                    }
                    forgetLink(db_, id);
                } else if (status == "accepted" && link->returnPending) {
                    // The row goes only after the hub has taken the message. If this throws, the
                    // pending flag remains and the next list repeats the attempt.
                    tellReturned(id);
                    forgetLink(db_, id);
                }
            }
        } catch (const std::exception& e) {
            // The next list tries again.
            std::clog << "Hub loan of request " << id << " waits: " << e.what() << std::endl;
        }
    }
}

// Serves lender and borrower alike, with the own node id in the path. It throws without a
// registration or when the hub refuses, and callers rely on that to keep the link.
void HubLoans::tellReturned(std::int64_t requestId)
{
    const auto me = session_.requireRegistration();
    session_.client().post(HubSession::nodePath(me.config.nodeId) + "/borrow-requests/" +
                               std::to_string(requestId) + "/return",
                           Json::object(), &me.writeToken);
}

// The result says whether the loan belongs to a hub request, not whether the hub was reached: a
// failed message is only flagged, and the answer is still true.
bool HubLoans::loanReturned(std::int64_t loanId)
{
    const auto link = findLink(db_, "loan_id", loanId);
    if (!link || link->role != "lender")
        return false;
    try {
        tellReturned(link->requestId);
        forgetLink(db_, link->requestId);
    } catch (const std::exception& e) {
        std::clog << "The hub will hear of the return of request " << link->requestId
                  << " later: " << e.what() << std::endl;
        // Read again in follow, which sends the message once an incoming list shows the request
        // still accepted.
        db_.write([&](SQLite::Database& c) {
            SQLite::Statement s(c, "UPDATE hub_loans SET return_pending = 1 WHERE request_id = ?");
            s.bind(1, link->requestId);
            s.exec();
        });
    }
    return true;
}

bool HubLoans::handBack(std::int64_t copyId)
{
    const auto link = findLink(db_, "copy_id", copyId);
    if (!link || link->role != "borrower")
        return false;
    // The hub comes first and its errors reach the caller, so a failed message leaves copy and
    // link untouched. There is no pending flag on this side.
    tellReturned(link->requestId);
    store::CopyRepository(db_).giveBack(copyId);
    forgetLink(db_, link->requestId);
    return true;
}

// Looks for a link before opening a session, so loans unknown to the hub cost one local query.
// Errors are logged and not passed on, as the loan's return should not fail because of the hub.
void HubLoans::afterLoanReturned(std::int64_t loanId)
{
    try {
        const auto db = CoreContext::instance().database();
        if (!findLink(*db, "loan_id", loanId))
            return;
        auto session = HubSession::open();
        HubLoans(*db, session).loanReturned(loanId);
    } catch (const std::exception& e) {
        std::clog << "The hub loan of loan " << loanId << " was not closed: " << e.what()
                  << std::endl;
    }
}

// Answered from the local table alone; a copy without a row, or with a lender's row, gives false.
bool HubLoans::isHubCopy(store::Database& db, std::int64_t copyId)
{
    const auto link = findLink(db, "copy_id", copyId);
    return link && link->role == "borrower";
}

} // namespace vellumora::core::hub
