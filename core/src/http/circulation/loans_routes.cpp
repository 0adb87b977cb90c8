// /api/loans: lending copies to contacts and their return.
// /api/loans/settings: GET the loan settings, PUT any of "default_loan_duration_days",
// "per_book_duration_enabled", "reminder_days_before_due" (the others keep their values).

#include "core/base/json_reply.h"
#include "core/circulation/loan_settings.h"
#include "core/http/circulation/circulation_json.h"
#include "core/http/record_request.h"
#include "core/http/route_table.h"
#include "core/peers/peer_loans.h"
#include "core/store/circulation/loan_repository.h"
#include "core/store/statistics/calendar_day.h"

using namespace vellumora::core;
using nlohmann::ordered_json;

namespace {

void listLoans(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        // An absent status stays nullopt, which the repository can tell from an empty text. A
        // given one is passed on as it came.
        std::optional<std::string> status;
        if (request.has_param("status"))
            status = request.get_param_value("status");
        // Made an array from the start, so that no loans are answered as [] and not as null, which
        // a default-constructed JSON value would give.
        ordered_json loans = ordered_json::array();
        for (const auto& loan : store::LoanRepository(db).list(status))
            loans.push_back(http::loanJson(loan));
        http::replyJson(response, 200, {{"loans", std::move(loans)}});
    });
}

// Fills the whole loan from the body before the repository is asked to create it, and answers with
// the record the repository returned, not with the fields that were sent.
void createLoan(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto body = http::objectBody(request);
        store::NewLoan loan;
        loan.copyId = http::requiredInt32(body, "copy_id");
        loan.contactId = http::requiredInt32(body, "contact_id");
        // A missing library_id becomes 0, so the repository cannot tell it from an explicit 0.
        loan.libraryId = http::int32Field(body, "library_id").value_or(0);
        loan.loanDate = http::requiredText(body, "loan_date");
        loan.dueDate = http::requiredText(body, "due_date");
        loan.notes = http::textField(body, "notes");
        const auto stored = store::LoanRepository(db).create(loan);
        http::replyJson(
            response, 201,
            {{"loan", http::loanJson(stored)}, {"message", "Loan created successfully"}});
    });
}

// The request body is not read: the loan comes from the path and the return date is this machine's
// current local day.
void returnLoan(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto id = http::pathId(request, 1, "Loan");
        // The local return comes first. If markReturned throws, the line that tells the connected
        // library is never reached, so no request is closed there for a loan that is still open
        // here.
        const auto stored = store::LoanRepository(db).markReturned(id, store::localToday());
        // A loan to a connected library closes its request there too.
        peers::PeerLoans::afterLoanReturned(id);
        http::replyJson(
            response, 200,
            {{"loan", http::loanJson(stored)}, {"message", "Loan returned successfully"}});
    });
}

// Shared by the GET and PUT handlers, so both answer with the same three keys.
ordered_json settingsJson(const vellumora::protocol::CoreLoanSettings& s)
{
    return {{"default_loan_duration_days", s.defaultLoanDurationDays},
            {"per_book_duration_enabled", s.perBookDurationEnabled},
            {"reminder_days_before_due", s.reminderDaysBeforeDue}};
}

void getSettings(const httplib::Request&, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        http::replyJson(response, 200, settingsJson(circulation::LoanSettings(db).get()));
    });
}

void updateSettings(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto body = http::objectBody(request);
        circulation::LoanSettings settings(db);
        // Starts from the stored settings so that each value_or below falls back to the current
        // value. A body of {"reminder_days_before_due": 3} changes that setting alone, and {}
        // hands the stored values back to update unchanged.
        auto changed = settings.get();
        changed.defaultLoanDurationDays = http::int32Field(body, "default_loan_duration_days")
                                              .value_or(changed.defaultLoanDurationDays);
        changed.perBookDurationEnabled = http::boolField(body, "per_book_duration_enabled")
                                             .value_or(changed.perBookDurationEnabled);
        changed.reminderDaysBeforeDue = http::int32Field(body, "reminder_days_before_due")
                                            .value_or(changed.reminderDaysBeforeDue);
        // The reply is built from what update returns rather than from `changed`, so the caller
        // sees the settings as the store reports them.
        http::replyJson(response, 200, settingsJson(settings.update(changed)));
    });
}

} // namespace

VL_HTTP_ROUTES(loans)
{
    routes.get("/api/loans/settings", getSettings);
    routes.put("/api/loans/settings", updateSettings);
    routes.get("/api/loans", listLoans);
    routes.post("/api/loans", createLoan);
    // The loan id is captured as group 1, the index returnLoan passes to pathId; a group added in
    // front of it would shift that number.
    routes.post(R"(/api/loans/(\d+)/return)", returnLoan);
}
