#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace vellumora {

class AppRouter;
class PreferenceStore;

// The onboarding tour's state: finishing or skipping it records that it was seen and replaces
// the location with the library.
class OnboardingTourController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")

public:
    OnboardingTourController(PreferenceStore& prefs, AppRouter& router, QObject* parent = nullptr);

    // The seen flag is in the preference store before the navigation starts, so the redirect
    // of that navigation already reads it.
    QCoro::Task<void> finishTour();
    Q_INVOKABLE void finish();

private:
    PreferenceStore& prefs_;
    QPointer<AppRouter> router_;
};

} // namespace vellumora
