#pragma once

#include "data/repositories/loan_repository.h"

namespace vellumora {

class ApiService;

// Loans and borrowed copies over the application's API client; caches nothing.
class LoanRepositoryImpl : public LoanRepository
{
public:
    explicit LoanRepositoryImpl(ApiService& api) : api_(api) {}

    // Empty for any reply other than 200 with a "loans" list.
    QCoro::Task<QList<Loan>> getLoans(std::optional<QString> status = std::nullopt) override;
    // The new loan as the request describes it, with the id the server gave: status "active", no
    // contact name or book title (read the loans again for those).
    QCoro::Task<Loan> createLoan(nlohmann::ordered_json loan) override;
    QCoro::Task<void> returnLoan(std::int64_t loanId) override;
    // Empty for any reply other than 200 with a "loans" list or a bare list.
    QCoro::Task<QList<Copy>> getBorrowedCopies() override;

private:
    ApiService& api_;
};

} // namespace vellumora
