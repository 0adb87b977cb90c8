/*
 * Registers the factories of the statistics page and the dashboard, and wires their controllers to
 * the services of the application state. Each factory call makes new controllers; a dashboard also
 * gets a statistics controller of its own for its tab. What the controllers need later is passed
 * as lambdas that look up services and the router when called, so the state and the router's
 * holder must outlive them.
 */
#include "ui/home/home_screens.h"

#include "platform/timer_scheduler.h"
#include "services/backup/backup_reminder_service.h"
#include "services/backup/backup_scheduler_service.h"
#include "services/http/http_client.h"
#include "services/quotes/quote_service.h"
#include "ui/backup/settings_group/backup_actions.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/state/app_state.h"
#include "ui/gamification/celebrations/celebration_service.h"
#include "ui/gamification/celebrations/streak_celebration.h"
#include "ui/home/dashboard/dashboard_controller.h"
#include "ui/home/statistics/statistics_controller.h"
#include "utils/async/detached.h"

#include <QCoreApplication>

namespace vellumora {

namespace {

// The values are matched by place, so their order must follow the fields of Services; the last two
// are passed as null.
StatisticsLoader::Services statisticsServices(AppState& s)
{
    return {s.books(), s.loans(),    s.contacts(), s.tags(), s.collections(),
            s.api(),   s.settings(), nullptr,      nullptr};
}

QCoro::Task<Quote> dashboardQuote(PreferenceStore& prefs, QString locale)
{
    // A new service per request: it keeps no state of its own.
    QuoteService service(
        {.prefs = prefs,
         .http = HttpClient({}, QuoteService::kRequestLimit, QuoteService::kRequestLimit),
         .settings = QuoteService::Settings::fromEnvironment()});
    // Awaited here instead of handing on the service's own task: the service is a local of this
    // coroutine and has to live until the fetch is done. The preferences are held by reference
    // across that wait, while the locale is moved in.
    co_return co_await service.fetchRandomQuote(std::move(locale));
}

// Made anew for both the question and the acknowledgement, so nothing can pass between the two
// inside the object itself.
BackupReminderService dashboardReminder(AppState& s)
{
    return BackupReminderService(
        {.prefs = s.prefs(), .runningVersion = QCoreApplication::applicationVersion()});
}

// Takes pointers because the lambdas copy them and run long after this call. The router comes as a
// pointer to its unique_ptr, which may still be empty now and is read only when a push happens.
DashboardController::Deps dashboardDeps(AppState* s, const std::unique_ptr<AppRouter>* r,
                                        StatisticsController* statistics)
{
    return {
        .books = s->books(),
        .contacts = s->contacts(),
        .loans = s->loans(),
        .api = s->api(),
        .settings = s->settings(),
        .timers = TimerScheduler::system(),
        .statistics = statistics,
        .quote = [s](QString locale) { return dashboardQuote(s->prefs(), std::move(locale)); },
        .reminderDue =
            [s] {
                // The backup state is read at each question, so a backup made while the dashboard
                // is open counts the next time.
                const BackupSchedulerService& scheduler = s->backupScheduler();
                return dashboardReminder(*s).shouldShowReminder(scheduler.isEnabled(),
                                                                scheduler.lastBackupTimestamp());
            },
        .acknowledgeReminder = [s] { dashboardReminder(*s).acknowledgeVersion(); },
        .exportCatalog = [s] { s->backupActions().startExportCatalogJson(); },
        .celebrateStreak =
            [s](int streak, std::function<bool()> stillShown) {
                StreakCelebration celebration({.prefs = s->prefs(),
                                               .celebrations = s->celebrations(),
                                               .sheets = s->sheets(),
                                               .today = [] { return QDate::currentDate(); }});
                celebration.showIfNeeded(streak, CelebrationService::Navigator::Shell, stillShown);
            },
        .push = [r](QString location) { return pushOn((*r).get(), std::move(location)); },
        .changesElsewhere = &s->libraryChanges(),
    };
}

} // namespace

void registerHomeScreens(ScreenRegistry& screens, AppState& state,
                         const std::unique_ptr<AppRouter>& router)
{
    // The factories below copy these pointers and run after this function has returned; copying
    // the router's raw pointer here instead would fix whatever it is at registration.
    AppState* s = &state;
    const std::unique_ptr<AppRouter>* r = &router;
    // Shared by both factories, which differ only in the scope they pass: it decides whether the
    // start is put off, and the rest of the wiring is the same.
    auto statistics = [s, r](StatisticsController::Scope scope) {
        StatisticsController::Environment environment;
        // The statistics page lives in the shell's stack of pages.
        environment.celebrateGoal = [s](int books, const QString& message) {
            s->celebrations().showGoalReached(CelebrationService::Navigator::Shell, books, message);
        };
        // The dashboard's tab starts when it is first shown.
        environment.startLater = scope == StatisticsController::Scope::Tab;
        // The push is run detached because the callback is a plain function that cannot wait for
        // the pushed page.
        return new StatisticsController(
            scope, statisticsServices(*s), s->settings(), s->prefs(),
            [r](const QString& location) { runDetached((*r)->push(location, {})); },
            std::move(environment));
    };
    screens.add(QStringLiteral("StatisticsScreen"),
                QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/home/statistics/StatisticsScreen.qml")),
                [statistics](const RoutePage::Contents&) -> QObject* {
                    return statistics(StatisticsController::Scope::Page);
                });
    screens.add(QStringLiteral("DashboardScreen"),
                QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/home/dashboard/DashboardScreen.qml")),
                [s, r, statistics](const RoutePage::Contents& contents) -> QObject* {
                    // A missing tab, or one that is not a number, reads as 0, the first tab.
                    const qint64 tab = contents.args.value(QStringLiteral("tab")).toLongLong();
                    // Clamped while still 64 bits wide, then narrowed: 5 gives 1, -2 gives 0, and
                    // a value too large for an int gives 1 instead of being cut to its low bits.
                    return new DashboardController(
                        dashboardDeps(s, r, statistics(StatisticsController::Scope::Tab)),
                        static_cast<int>(std::clamp<qint64>(tab, 0, 1)));
                });
}

} // namespace vellumora
