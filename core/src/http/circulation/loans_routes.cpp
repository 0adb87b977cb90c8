// /api/loans: lending copies to contacts and their return.

#include "core/base/json_reply.h"
#include "core/http/circulation/circulation_json.h"
#include "core/http/record_request.h"
#include "core/http/route_table.h"
#include "core/store/circulation/loan_repository.h"
#include "core/store/statistics/calendar_day.h"

using namespace vellumora::core;
using nlohmann::ordered_json;

namespace {

void listLoans(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        std::optional<std::string> status;
        if (request.has_param("status"))
            status = request.get_param_value("status");
        ordered_json loans = ordered_json::array();
        for (const auto& loan : store::LoanRepository(db).list(status))
            loans.push_back(http::loanJson(loan));
        http::replyJson(response, 200, {{"loans", std::move(loans)}});
    });
}

void createLoan(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto body = http::objectBody(request);
        store::NewLoan loan;
        loan.copyId = http::requiredInt32(body, "copy_id");
        loan.contactId = http::requiredInt32(body, "contact_id");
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

void returnLoan(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto id = http::pathId(request, 1, "Loan");
        const auto stored = store::LoanRepository(db).markReturned(id, store::localToday());
        http::replyJson(
            response, 200,
            {{"loan", http::loanJson(stored)}, {"message", "Loan returned successfully"}});
    });
}

} // namespace

VL_HTTP_ROUTES(loans)
{
    routes.get("/api/loans", listLoans);
    routes.post("/api/loans", createLoan);
    routes.post(R"(/api/loans/(\d+)/return)", returnLoan);
}
