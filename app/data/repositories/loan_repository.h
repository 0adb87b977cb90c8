#pragma once

#include "models/books/copy.h"
#include "models/contacts/loan.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace vellumora {

// Loans to contacts and the copies this library borrowed.
class LoanRepository
{
public:
    virtual ~LoanRepository() = default;

    // All loans, or those with `status` ("active").
    virtual QCoro::Task<QList<Loan>> getLoans(std::optional<QString> status = std::nullopt) = 0;
    // `loan` holds "copy_id", "contact_id", "loan_date", "due_date" and optionally "library_id"
    // and "notes".
    virtual QCoro::Task<Loan> createLoan(nlohmann::ordered_json loan) = 0;
    virtual QCoro::Task<void> returnLoan(std::int64_t loanId) = 0;
    virtual QCoro::Task<QList<Copy>> getBorrowedCopies() = 0;
};

} // namespace vellumora
