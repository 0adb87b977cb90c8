#include "ui/home/home_screens.h"

#include "ui/frame/app_router.h"
#include "ui/frame/app_state.h"
#include "ui/gamification/celebration_service.h"
#include "ui/home/statistics_controller.h"
#include "utils/detached.h"

namespace vellumora {

namespace {

StatisticsLoader::Services statisticsServices(AppState& s)
{
    return {s.books(), s.loans(),    s.contacts(), s.tags(), s.collections(),
            s.api(),   s.settings(), nullptr,      nullptr};
}

} // namespace

void registerHomeScreens(ScreenRegistry& screens, AppState& state,
                         const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    const std::unique_ptr<AppRouter>* r = &router;
    auto make = [s, r](StatisticsController::Scope scope) {
        return [s, r, scope](const RoutePage::Contents&) -> QObject* {
            StatisticsController::Environment environment;
            // The statistics page lives in the shell's stack of pages.
            environment.celebrateGoal = [s](int books, const QString& message) {
                s->celebrations().showGoalReached(CelebrationService::Navigator::Shell, books,
                                                  message);
            };
            return new StatisticsController(
                scope, statisticsServices(*s), s->settings(), s->prefs(),
                [r](const QString& location) { runDetached((*r)->push(location, {})); },
                std::move(environment));
        };
    };
    screens.add(QStringLiteral("StatisticsScreen"),
                QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/home/StatisticsScreen.qml")),
                make(StatisticsController::Scope::Page));
    screens.add(QStringLiteral("DashboardScreen"),
                QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/home/DashboardScreen.qml")),
                make(StatisticsController::Scope::Tab));
}

} // namespace vellumora
