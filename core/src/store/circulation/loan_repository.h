#pragma once

#include "core/store/database.h"
#include "protocol/records/loan_records.h"

#include <optional>
#include <string>
#include <vector>

namespace vellumora::core::store {

// What a new loan needs; dates are "YYYY-MM-DD" and the due date is not before the loan date.
struct NewLoan
{
    std::int32_t copyId = 0;
    std::int32_t contactId = 0;
    // 0 when the caller names no library.
    std::int32_t libraryId = 0;
    std::string loanDate;
    std::string dueDate;
    std::optional<std::string> notes;
};

// Loans of copies to contacts. A loan is "active" until returned, then "returned" with its return
// date. Lending an available copy marks it "loaned" and its return makes it available again; a
// copy in another state (a borrowed copy lent on, say) keeps its status. A copy is on at most one
// active loan.
//
// Lists come newest loan first, joined with the borrower's full name and the book's title, id,
// cover and ISBN. Unknown loans, copies and contacts throw MissingRecord, a copy already out or a
// loan already returned RecordConflict, invalid input CoreError (record_errors.h).
class LoanRepository
{
public:
    explicit LoanRepository(Database& db) : db_(db) {}

    // All loans, or those with this status ("active", "returned").
    std::vector<protocol::CoreLoan>
    list(const std::optional<std::string>& status = std::nullopt) const;
    protocol::CoreLoan get(std::int32_t id) const;

    protocol::CoreLoan create(const NewLoan& loan);
    // Marks the loan returned on `returnDay` (a calendar day); answers the stored loan.
    protocol::CoreLoan markReturned(std::int32_t id, const std::string& returnDay);

    std::int64_t countReturned() const;
    // Answers the number deleted.
    std::uint64_t deleteReturned();

    // The active loans due on or before `lastDay`, earliest first.
    std::vector<protocol::CoreLoan> activeDueBy(const std::string& lastDay) const;

private:
    Database& db_;
};

} // namespace vellumora::core::store
