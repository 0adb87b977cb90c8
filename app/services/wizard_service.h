#pragma once

#include <QCoro/QCoroTask>

namespace vellumora {

class PreferenceStore;

// Whether the onboarding tour was seen ("has_seen_onboarding_tour_v1"; absent counts as false).
class WizardService
{
public:
    static constexpr const char* kSeenKey = "has_seen_onboarding_tour_v1";

    WizardService() = delete;

    static QCoro::Task<bool> hasSeenOnboardingTour(PreferenceStore& prefs);
    static QCoro::Task<bool> hasSeenOnboardingTour();
    // Set in memory before it returns, so a navigation started right after reads it as seen.
    static QCoro::Task<void> markOnboardingTourSeen(PreferenceStore& prefs);
    static QCoro::Task<void> markOnboardingTourSeen();
};

} // namespace vellumora
