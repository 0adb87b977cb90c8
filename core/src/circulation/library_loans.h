#pragma once

#include "core/store/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vellumora::core::circulation {

// Loans between this library and another library, whichever way the two reach each other
// (connected peers, the hub directory).

struct LibraryLoan
{
    std::int32_t loanId = 0;
    std::string dueDate; // YYYY-MM-DD
};

// Lends `copyId` to the library named `borrowerName` for `days` days from today: a loan to a
// contact of the library kind with that name (made on first need). RecordConflict when the copy
// is already out.
LibraryLoan lendToLibrary(store::Database& db, const std::string& borrowerName, std::int64_t copyId,
                          int days);

// What the lender tells of a book it lends.
struct LentBook
{
    std::string title;
    std::optional<std::string> author;
    std::optional<std::string> isbn;
    std::optional<std::string> coverUrl;
};

// Inside a caller's write: the copy this library borrowed, naming its lender, on the book it
// already has under that ISBN, else on a new book it does not own. `source` is the copy's
// "borrow_source" ("peer", "hub"). A library without its row (never set up, no book of its own)
// gets it. Answers the copy's id.
std::int64_t addBorrowedCopy(SQLite::Database& c, const LentBook& book,
                             const std::string& lenderName,
                             std::optional<std::int32_t> lenderPeerId,
                             const std::optional<std::string>& dueDate, const std::string& source);

} // namespace vellumora::core::circulation
