/*
 * Stores the seen mark and then moves the router to the library, in a coroutine that finish()
 * starts for QML without waiting.
 */
#include "ui/shell/onboarding_tour_controller.h"

#include "services/wizard_service.h"
#include "ui/frame/app_router.h"
#include "utils/detached.h"

namespace vellumora {

OnboardingTourController::OnboardingTourController(PreferenceStore& prefs, AppRouter& router,
                                                   QObject* parent)
    : QObject(parent), prefs_(prefs), router_(&router)
{
}

QCoro::Task<void> OnboardingTourController::finishTour()
{
    runDetached(WizardService::markOnboardingTourSeen(prefs_));
    // The guarded pointer is empty once the router is destroyed.
    if (router_)
        co_await router_->go(QStringLiteral("/books"));
}

void OnboardingTourController::finish()
{
    runDetached(finishTour());
}

} // namespace vellumora
