#pragma once

#include "protocol/call.h"
#include "protocol/records/loan_records.h"

namespace vellumora::protocol {

// Creates the reminders of loans that are due soon, today or overdue, in the interface language
// given; answers how many new reminders were created.
struct CheckLoanReminders : Call<CallId::checkLoanReminders, std::int32_t, std::string /*lang*/>
{
};
struct CountReturnedLoans : Call<CallId::countReturnedLoans, std::int64_t>
{
};
// (copyId, contactId, libraryId (0 = none), loanDate, dueDate, notes); answers the new loan's id.
struct CreateLoan
    : Call<CallId::createLoan, std::int32_t, std::int32_t /*copyId*/, std::int32_t /*contactId*/,
           std::int32_t /*libraryId*/, std::string /*loanDate*/, std::string /*dueDate*/,
           std::optional<std::string> /*notes*/>
{
};
struct DeleteReturnedLoans : Call<CallId::deleteReturnedLoans, std::uint64_t>
{
};
// (unset, status filter, unset)
struct GetAllLoans : Call<CallId::getAllLoans, std::vector<CoreLoan>, Unset,
                          std::optional<std::string> /*status*/, Unset>
{
};
struct GetLoanSettings : Call<CallId::getLoanSettings, CoreLoanSettings>
{
};
// Answers the return date.
struct ReturnLoan : Call<CallId::returnLoan, std::string, std::int32_t /*loanId*/>
{
};
struct UpdateLoanSettings
    : Call<CallId::updateLoanSettings, CoreLoanSettings, std::int32_t /*defaultLoanDurationDays*/,
           bool /*perBookDurationEnabled*/, std::int32_t /*reminderDaysBeforeDue*/>
{
};

} // namespace vellumora::protocol
