// Loans to contacts, and the copies this library borrowed. In bridge mode listing, creating and
// returning loans call the core directly; a failure there answers 400 with {"error": text}.

#include "services/api/api_service.h"

#include "services/api/api_service_support.h"
#include "services/bridge/ffi_wire_values.h"
#include "src/native/api/core_loans.h"
#include "utils/async/off_loop.h"
#include "utils/json/json_object_reader.h"

namespace vellumora {

using namespace api_support;
using nlohmann::ordered_json;

namespace {

template <class T> ordered_json orNull(const std::optional<T>& value)
{
    return value ? ordered_json(*value) : ordered_json();
}

// The loan object of the local API, keys in the record's order.
ordered_json loanJson(const protocol::CoreLoan& loan)
{
    return {{"id", loan.id},
            {"copy_id", loan.copyId},
            {"contact_id", loan.contactId},
            {"library_id", loan.libraryId},
            {"loan_date", loan.loanDate},
            {"due_date", loan.dueDate},
            {"return_date", orNull(loan.returnDate)},
            {"status", loan.status},
            {"notes", orNull(loan.notes)},
            {"contact_name", loan.contactName},
            {"book_title", loan.bookTitle},
            {"book_id", orNull(loan.bookId)},
            {"cover_url", orNull(loan.coverUrl)},
            {"isbn", orNull(loan.isbn)}};
}

// The loans of the local API for the core's records, made on the thread pool: thousands of loans
// would hold up the event loop. Made outside the awaiting coroutine: GCC 12 mishandles a lambda
// temporary inside an awaited expression.
QCoro::Task<ordered_json> loanListOffLoop(std::vector<protocol::CoreLoan> found)
{
    return runOffLoop<ordered_json>([found = std::move(found)] {
        ordered_json loans = ordered_json::array();
        for (const auto& loan : found)
            loans.push_back(loanJson(loan));
        return loans;
    });
}

// The body of a list of borrowed copies, read on the thread pool; a body that is no JSON is kept
// as its text, as the client keeps it.
QCoro::Task<ordered_json> borrowedBodyOffLoop(QByteArray body)
{
    return runOffLoop<ordered_json>([body = std::move(body)] {
        if (body.isEmpty())
            return ordered_json();
        auto parsed = ordered_json::parse(body.cbegin(), body.cend(), nullptr, false);
        return parsed.is_discarded() ? ordered_json(body.toStdString()) : parsed;
    });
}

// Reads the request map before anything is sent: a missing or mistyped required value fails here.
QCoro::Task<std::int32_t> createOnCore(const ordered_json& map)
{
    using ffi_wire::wire32;
    const JsonObjectReader r(map, "loan");
    const std::int32_t copyId = wire32(r.requiredInt("copy_id"));
    const std::int32_t contactId = wire32(r.requiredInt("contact_id"));
    const std::int32_t libraryId = wire32(r.intOr("library_id", 0));
    const std::string loanDate = utf8(r.requiredText("loan_date"));
    const std::string dueDate = utf8(r.requiredText("due_date"));
    std::optional<std::string> notes;
    if (const auto text = r.optText("notes"))
        notes = utf8(*text);
    co_return co_await native::createLoan(copyId, contactId, libraryId, loanDate, dueDate, notes);
}

} // namespace

QCoro::Task<ApiResponse> ApiService::getLoans(std::optional<QString> status)
{
    const QString path = QStringLiteral("/api/loans");
    if (!useFfi_) {
        HttpRequest request = HttpRequest::make("GET", path);
        if (status)
            request.queryParameters.append({QStringLiteral("status"), *status});
        // Thousands of loans: packing them for the loopback costs the server more than it saves.
        request.setHeader("Accept-Encoding", "identity");
        co_return co_await sendMain(std::move(request));
    }
    try {
        std::optional<std::string> filter;
        if (status)
            filter = utf8(*status);
        std::vector<protocol::CoreLoan> found = co_await native::getAllLoans(filter);
        QCoro::Task<ordered_json> converting = loanListOffLoop(std::move(found));
        ordered_json loans = co_await std::move(converting);
        ordered_json data = ordered_json::object();
        data["loans"] = std::move(loans);
        co_return ApiResponse::withData(200, path, std::move(data));
    } catch (...) {
        co_return ApiResponse::withError(400, path, errorText(std::current_exception()));
    }
}

QCoro::Task<ApiResponse> ApiService::createLoan(ordered_json loan)
{
    const QString path = QStringLiteral("/api/loans");
    if (!useFfi_)
        co_return co_await sendMain(HttpRequest::make("POST", path, std::move(loan)));
    try {
        const std::int32_t id = co_await createOnCore(loan);
        co_return ApiResponse::withData(
            201, path, {{"loan", {{"id", id}}}, {"message", "Loan created successfully"}});
    } catch (...) {
        co_return ApiResponse::withError(400, path, errorText(std::current_exception()));
    }
}

QCoro::Task<ApiResponse> ApiService::returnLoan(std::int64_t loanId)
{
    const QString path = QStringLiteral("/api/loans/%1/return").arg(loanId);
    if (!useFfi_)
        co_return co_await sendMain(HttpRequest::make("POST", path));
    try {
        co_await native::returnLoan(ffi_wire::wire32(loanId));
        co_return ApiResponse::withData(200, path, {{"message", "Loan returned successfully"}});
    } catch (...) {
        co_return ApiResponse::withError(400, path, errorText(std::current_exception()));
    }
}

QCoro::Task<protocol::CoreLoanSettings> ApiService::getLoanSettings()
{
    HttpRequest request = HttpRequest::make("GET", QStringLiteral("/api/loans/settings"));
    const HttpClient client = useFfi_ ? localServerClient() : main_;
    const ApiResponse reply = ApiResponse::fromHttp(co_await client.send(std::move(request)));
    const JsonObjectReader r(reply.data, "loan settings");
    protocol::CoreLoanSettings settings;
    settings.defaultLoanDurationDays =
        ffi_wire::wire32(r.requiredInt("default_loan_duration_days"));
    settings.perBookDurationEnabled = r.boolOr("per_book_duration_enabled", false);
    settings.reminderDaysBeforeDue = ffi_wire::wire32(r.requiredInt("reminder_days_before_due"));
    co_return settings;
}

QCoro::Task<ApiResponse> ApiService::getBorrowedCopies()
{
    HttpRequest request = HttpRequest::make("GET", QStringLiteral("/api/copies/borrowed"));
    // Sent as it is: packing thousands of copies for the loopback costs more than it saves; read
    // on the thread pool.
    request.setHeader("Accept-Encoding", "identity");
    request.responseType = HttpResponseType::Bytes;
    const HttpClient client = useFfi_ ? localServerClient() : main_;
    const HttpResponse response = co_await client.send(std::move(request));
    ApiResponse answer = ApiResponse::fromHttp(response);
    answer.bytes.reset();
    QCoro::Task<ordered_json> parsing = borrowedBodyOffLoop(response.bytes);
    answer.data = co_await std::move(parsing);
    co_return answer;
}

QCoro::Task<ApiResponse> ApiService::returnBorrowedBook(std::int64_t copyId)
{
    HttpRequest request = HttpRequest::make("POST", QStringLiteral("/api/peers/return_book"),
                                            ordered_json{{"copy_id", copyId}});
    if (!useFfi_)
        co_return co_await sendMain(std::move(request));
    co_return ApiResponse::fromHttp(co_await localServerClient().send(std::move(request)));
}

} // namespace vellumora
