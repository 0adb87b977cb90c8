#pragma once

// The loan calls of the core. Arguments are in wire order; every call fails at once with
// NativeStateError before NativeLib::init(), and an error reply fails it with the core's text.

#include "protocol/calls/loan_calls.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::native {

// The number of new reminders; they are written in the interface language `lang`.
QCoro::Task<std::int32_t> checkLoanReminders(const std::string& lang);
QCoro::Task<std::int64_t> countReturnedLoans();
// Dates are "YYYY-MM-DD"; a `libraryId` of 0 names none. Answers the new loan's id.
QCoro::Task<std::int32_t> createLoan(std::int32_t copyId, std::int32_t contactId,
                                     std::int32_t libraryId, const std::string& loanDate,
                                     const std::string& dueDate,
                                     const std::optional<std::string>& notes);
// The number deleted.
QCoro::Task<std::uint64_t> deleteReturnedLoans();
// All loans, or those with the status given ("active"). The call's two other options are always
// sent unset.
QCoro::Task<std::vector<protocol::CoreLoan>> getAllLoans(const std::optional<std::string>& status);
QCoro::Task<protocol::CoreLoanSettings> getLoanSettings();
// Answers the return date.
QCoro::Task<std::string> returnLoan(std::int32_t loanId);
// Always all three values; answers what is now stored.
QCoro::Task<protocol::CoreLoanSettings> updateLoanSettings(std::int32_t defaultLoanDurationDays,
                                                           bool perBookDurationEnabled,
                                                           std::int32_t reminderDaysBeforeDue);

} // namespace vellumora::native
