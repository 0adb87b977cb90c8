/*
 * Keeps one flag in the preference store; the overloads without a store use the shared instance.
 */
#include "services/wizard_service.h"

#include "services/preference_store.h"

namespace vellumora {

QCoro::Task<bool> WizardService::hasSeenOnboardingTour(PreferenceStore& prefs)
{
    co_return prefs.getBool(QString::fromLatin1(kSeenKey)).value_or(false);
}

QCoro::Task<bool> WizardService::hasSeenOnboardingTour()
{
    return hasSeenOnboardingTour(PreferenceStore::instance());
}

// Nothing is awaited and QCoro tasks start at once, so the flag is set when the call returns.
QCoro::Task<void> WizardService::markOnboardingTourSeen(PreferenceStore& prefs)
{
    prefs.setBool(QString::fromLatin1(kSeenKey), true);
    co_return;
}

QCoro::Task<void> WizardService::markOnboardingTourSeen()
{
    return markOnboardingTourSeen(PreferenceStore::instance());
}

} // namespace vellumora
