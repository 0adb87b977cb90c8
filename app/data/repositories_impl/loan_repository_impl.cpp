#include "data/repositories_impl/loan_repository_impl.h"

#include "data/repositories_impl/repository_replies.h"
#include "services/api/api_service.h"
#include "utils/async/off_loop.h"
#include "utils/json/json_object_reader.h"

namespace vellumora {

using namespace repository_replies;
using nlohmann::ordered_json;

namespace {

struct ReadLoans
{
    QList<Loan> loans;
    std::exception_ptr failure;
};

// The loans of a reply, read on the thread pool: thousands of them would hold up the event loop.
// Made outside the awaiting coroutine: GCC 12 mishandles a lambda temporary inside an awaited
// expression.
QCoro::Task<ReadLoans> loansOffLoop(ApiResponse reply)
{
    return runOffLoop<ReadLoans>([reply = std::move(reply)] {
        ReadLoans out;
        try {
            out.loans = modelsUnder<Loan>(reply, "loans");
        } catch (...) {
            out.failure = std::current_exception();
        }
        return out;
    });
}

} // namespace

QCoro::Task<QList<Loan>> LoanRepositoryImpl::getLoans(std::optional<QString> status)
{
    ApiResponse reply = co_await api_.getLoans(std::move(status));
    QCoro::Task<ReadLoans> reading = loansOffLoop(std::move(reply));
    ReadLoans read = co_await std::move(reading);
    if (read.failure)
        std::rethrow_exception(read.failure);
    co_return std::move(read.loans);
}

QCoro::Task<Loan> LoanRepositoryImpl::createLoan(ordered_json loan)
{
    const ApiResponse reply = co_await api_.createLoan(loan);
    const auto* created = statusIn(reply, 201, 200) ? objectUnder(reply, "loan") : nullptr;
    if (!created)
        fail("create loan", reply);
    // The server answers only the new id; the rest is what was asked for.
    const JsonObjectReader request(loan, "loan");
    co_return Loan(Loan::Fields{
        .id = JsonObjectReader(*created, "loan").requiredInt("id"),
        .copyId = request.requiredInt("copy_id"),
        .contactId = request.requiredInt("contact_id"),
        .libraryId = request.intOr("library_id", 0),
        .loanDate = request.requiredText("loan_date"),
        .dueDate = request.requiredText("due_date"),
        .returnDate = std::nullopt,
        .status = QStringLiteral("active"),
        .notes = request.optText("notes"),
        .contactName = QString(),
        .bookTitle = QString(),
        .bookId = std::nullopt,
        .coverUrl = std::nullopt,
        .isbn = std::nullopt,
    });
}

QCoro::Task<void> LoanRepositoryImpl::returnLoan(std::int64_t loanId)
{
    const ApiResponse reply = co_await api_.returnLoan(loanId);
    if (!reply.hasStatus(200))
        fail("return loan", reply);
}

QCoro::Task<QList<Copy>> LoanRepositoryImpl::getBorrowedCopies()
{
    const ApiResponse reply = co_await api_.getBorrowedCopies();
    QList<Copy> out;
    if (!reply.hasStatus(200))
        co_return out;
    const ordered_json* list = reply.data.is_array() ? &reply.data : listUnder(reply, "loans");
    if (!list)
        co_return out;
    out.reserve(static_cast<qsizetype>(list->size()));
    for (const auto& element : *list) {
        // A borrowed copy may come without a library of this installation.
        if (element.is_object() && !element.contains("library_id")) {
            ordered_json copy = element;
            copy["library_id"] = 0;
            out.append(Copy::fromJson(copy));
        } else {
            out.append(Copy::fromJson(element));
        }
    }
    co_return out;
}

} // namespace vellumora
