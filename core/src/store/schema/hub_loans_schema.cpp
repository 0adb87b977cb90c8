#include "core/store/schema/schema_steps.h"

namespace vellumora::core::store::schema {

// Loans made through the hub's borrow requests, between libraries that only follow each other:
// on the lender the loan it opened for a request, on the borrower the copy it keeps for it. A
// return this library could not tell the hub yet waits here (`return_pending`).
std::string hubLoansStep()
{
    return R"SQL(
CREATE TABLE hub_loans (
    request_id     INTEGER PRIMARY KEY,
    role           TEXT NOT NULL CHECK (role IN ('lender', 'borrower')),
    loan_id        INTEGER,
    copy_id        INTEGER,
    return_pending INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX hub_loans_by_loan ON hub_loans (loan_id);
CREATE INDEX hub_loans_by_copy ON hub_loans (copy_id);
)SQL";
}

} // namespace vellumora::core::store::schema
