// The loan family: lending copies to contacts, their return, the loan settings and reminders.

#include "core/abi/call_registry.h"
#include "core/circulation/loan_reminders.h"
#include "core/circulation/loan_settings.h"
#include "core/core_context.h"
#include "core/peers/peer_loans.h"
#include "core/store/circulation/loan_repository.h"
#include "core/store/statistics/calendar_day.h"
#include "protocol/calls/loan_calls.h"

using namespace vellumora;
using core::CoreContext;
using core::circulation::LoanSettings;
using core::store::LoanRepository;

VL_CORE_CALLS(loans)
{
    registry.on<protocol::GetAllLoans>(
        [](protocol::Unset, const std::optional<std::string>& status, protocol::Unset) {
            auto db = CoreContext::instance().database();
            return LoanRepository(*db).list(status);
        });

    registry.on<protocol::CreateLoan>([](std::int32_t copyId, std::int32_t contactId,
                                         std::int32_t libraryId, const std::string& loanDate,
                                         const std::string& dueDate,
                                         const std::optional<std::string>& notes) {
        auto db = CoreContext::instance().database();
        return LoanRepository(*db)
            .create({copyId, contactId, libraryId, loanDate, dueDate, notes})
            .id;
    });

    registry.on<protocol::ReturnLoan>([](std::int32_t loanId) {
        auto db = CoreContext::instance().database();
        auto returned =
            *LoanRepository(*db).markReturned(loanId, core::store::localToday()).returnDate;
        // A loan to a connected library closes its request there too.
        core::peers::PeerLoans::afterLoanReturned(loanId);
        return returned;
    });

    registry.on<protocol::CountReturnedLoans>([] {
        auto db = CoreContext::instance().database();
        return LoanRepository(*db).countReturned();
    });

    registry.on<protocol::DeleteReturnedLoans>([] {
        auto db = CoreContext::instance().database();
        return LoanRepository(*db).deleteReturned();
    });

    registry.on<protocol::GetLoanSettings>([] {
        auto db = CoreContext::instance().database();
        return LoanSettings(*db).get();
    });

    registry.on<protocol::UpdateLoanSettings>(
        [](std::int32_t durationDays, bool perBook, std::int32_t reminderDays) {
            auto db = CoreContext::instance().database();
            return LoanSettings(*db).update({durationDays, perBook, reminderDays});
        });

    registry.on<protocol::CheckLoanReminders>([](const std::string& language) {
        auto db = CoreContext::instance().database();
        return core::circulation::LoanReminders(*db).check(language, core::store::localToday());
    });
}
