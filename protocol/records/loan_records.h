#pragma once

#include "protocol/record.h"

namespace vellumora::protocol {

// A loan of one copy to a contact, joined with what the loan lists show: the contact's name and
// the lent book's title, id, cover and ISBN. Dates are "YYYY-MM-DD"; `status` is "active" until
// the copy comes back, then "returned" (with `returnDate`). `libraryId` is 0 when none was given.
VL_RECORD(CoreLoan, (std::int32_t, id), (std::int32_t, copyId), (std::int32_t, contactId),
          (std::int32_t, libraryId), (std::string, loanDate), (std::string, dueDate),
          (std::optional<std::string>, returnDate), (std::string, status),
          (std::optional<std::string>, notes), (std::string, contactName), (std::string, bookTitle),
          (std::optional<std::int32_t>, bookId), (std::optional<std::string>, coverUrl),
          (std::optional<std::string>, isbn))

// How loans are made and reminded.
VL_RECORD(CoreLoanSettings, (std::int32_t, defaultLoanDurationDays), (bool, perBookDurationEnabled),
          (std::int32_t, reminderDaysBeforeDue))

} // namespace vellumora::protocol
