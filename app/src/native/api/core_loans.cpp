#include "src/native/api/core_loans.h"

#include "src/native/call_frame.h"

namespace vellumora::native {

using namespace protocol;

QCoro::Task<std::int32_t> checkLoanReminders(const std::string& lang)
{
    return callCore<CheckLoanReminders>(lang);
}

QCoro::Task<std::int64_t> countReturnedLoans()
{
    return callCore<CountReturnedLoans>();
}

QCoro::Task<std::int32_t> createLoan(std::int32_t copyId, std::int32_t contactId,
                                     std::int32_t libraryId, const std::string& loanDate,
                                     const std::string& dueDate,
                                     const std::optional<std::string>& notes)
{
    return callCore<CreateLoan>(copyId, contactId, libraryId, loanDate, dueDate, notes);
}

QCoro::Task<std::uint64_t> deleteReturnedLoans()
{
    return callCore<DeleteReturnedLoans>();
}

QCoro::Task<std::vector<CoreLoan>> getAllLoans(const std::optional<std::string>& status)
{
    return callCore<GetAllLoans>(Unset{}, status, Unset{});
}

QCoro::Task<CoreLoanSettings> getLoanSettings()
{
    return callCore<GetLoanSettings>();
}

QCoro::Task<std::string> returnLoan(std::int32_t loanId)
{
    return callCore<ReturnLoan>(loanId);
}

QCoro::Task<CoreLoanSettings> updateLoanSettings(std::int32_t defaultLoanDurationDays,
                                                 bool perBookDurationEnabled,
                                                 std::int32_t reminderDaysBeforeDue)
{
    return callCore<UpdateLoanSettings>(defaultLoanDurationDays, perBookDurationEnabled,
                                        reminderDaysBeforeDue);
}

} // namespace vellumora::native
