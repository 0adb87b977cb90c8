/*
 * Connects the gamification screens to the application state. Registration stores a factory under
 * the screen's name with its QML address, and the factory builds the controller with the services
 * it needs. Since the factory and the translators keep pointers into the state, the state must
 * outlive them.
 */
#include "ui/gamification/gamification_screens.h"

#include "platform/timer_scheduler.h"
#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/state/app_state.h"
#include "ui/gamification/celebrations/animations_test_controller.h"
#include "ui/gamification/celebrations/book_celebrations.h"
#include "ui/gamification/celebrations/celebration_service.h"

namespace vellumora {

namespace {

std::function<QString(const QString&)> translatorOf(AppState& state)
{
    // The locale is read on each call, so a translator made earlier follows a change of language.
    return [settings = &state.settings()](const QString& key) {
        return TranslationService::translate(settings->locale(), key);
    };
}

} // namespace

OverlayBookCelebrations* makeBookCelebrations(AppState& state, bool inShell)
{
    return new OverlayBookCelebrations(state.celebrations(), inShell, translatorOf(state));
}

void registerGamificationScreens(ScreenRegistry& screens, AppState& state)
{
    AppState* s = &state;
    screens.add(QStringLiteral("AnimationsTestScreen"),
                QUrl(QStringLiteral(
                    "qrc:/Vellumora/Ui/ui/gamification/celebrations/AnimationsTestScreen.qml")),
                [s](const RoutePage::Contents& contents) -> QObject* {
                    // The page's place decides the navigator, so the test overlays appear over the
                    // stack that holds the screen.
                    return new AnimationsTestController(
                        s->celebrations(), TimerScheduler::system(), translatorOf(*s),
                        contents.inShell ? CelebrationService::Navigator::Shell
                                         : CelebrationService::Navigator::Page);
                });
}

} // namespace vellumora
