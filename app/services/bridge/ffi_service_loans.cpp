// The loan methods of FfiService: settings, clean-up and reminders. Listing, creating and returning
// loans go from the API client straight to src/native/api/core_loans.h.

#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/bridge/ffi_wire_values.h"
#include "src/native/api/core_loans.h"

namespace vellumora {

using namespace ffi_policy;
using namespace ffi_wire;
using protocol::CoreLoanSettings;

QCoro::Task<std::int64_t> FfiService::checkLoanReminders(QString languageCode)
{
    // The converter widens the core's 32-bit number, because the task's type follows the
    // converter's result and has to match the 64-bit return type. A failure answers 0, like a run
    // that created nothing.
    return withFallback(
        "checkLoanReminders", 0, [=] { return native::checkLoanReminders(text(languageCode)); },
        [](std::int32_t created) { return std::int64_t{created}; });
}

QCoro::Task<std::int64_t> FfiService::countReturnedLoans()
{
    // A failed count also reads as 0.
    return withFallback("countReturnedLoans", 0, [] { return native::countReturnedLoans(); });
}

QCoro::Task<std::int64_t> FfiService::deleteReturnedLoans()
{
    // Raises instead of answering 0, so a failed deletion cannot pass for one that had nothing to
    // delete.
    return rethrowing(
        "deleteReturnedLoans", [] { return native::deleteReturnedLoans(); }, &signedCount);
}

QCoro::Task<CoreLoanSettings> FfiService::getLoanSettings()
{
    return rethrowing("getLoanSettings", [] { return native::getLoanSettings(); });
}

QCoro::Task<CoreLoanSettings> FfiService::updateLoanSettings(std::int64_t defaultLoanDurationDays,
                                                             bool perBookDurationEnabled,
                                                             std::int64_t reminderDaysBeforeDue)
{
    // The caller gets the settings the core sends back, not an echo of the arguments. Both day
    // counts are narrowed inside the guard.
    return rethrowing("updateLoanSettings", [=] {
        return native::updateLoanSettings(wire32(defaultLoanDurationDays), perBookDurationEnabled,
                                          wire32(reminderDaysBeforeDue));
    });
}

} // namespace vellumora
