#include "ui/shell/shell_screens.h"

#include "platform/share_sheet.h"
#include "platform/url_launcher.h"
#include "services/api_service.h"
#include "ui/frame/app_router.h"
#include "ui/frame/app_state.h"
#include "ui/shell/feedback_controller.h"
#include "ui/shell/onboarding_tour_controller.h"
#include "ui/shell/web_view_controller.h"

#include <QCoreApplication>

namespace vellumora {

namespace {

QUrl shellView(const char* fileName)
{
    return QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/shell/") + QLatin1String(fileName));
}

// The hub gets a plain client: no session token, no retries, bounded waits so that the send
// button comes back.
HttpClient hubClient()
{
    using namespace std::chrono_literals;
    return HttpClient({}, 15s, 30s);
}

} // namespace

void registerShellScreens(ScreenRegistry& screens, AppState& state,
                          const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    const std::unique_ptr<AppRouter>* r = &router;
    screens.add(QStringLiteral("OnboardingTourScreen"), shellView("OnboardingTourScreen.qml"),
                [s, r](const RoutePage::Contents&) -> QObject* {
                    return new OnboardingTourController(s->prefs(), s->settings(), **r);
                });
    screens.add(QStringLiteral("FeedbackScreen"), shellView("FeedbackScreen.qml"),
                [s, r](const RoutePage::Contents&) -> QObject* {
                    return new FeedbackController(hubClient(), ApiService::hubUrl(),
                                                  QCoreApplication::applicationVersion(),
                                                  s->settings(), s->snackBars(),
                                                  ShareSheet::instance(), **r);
                });
    screens.add(QStringLiteral("WebViewScreen"), shellView("WebViewScreen.qml"),
                [s](const RoutePage::Contents& contents) -> QObject* {
                    return new WebViewController(contents.args.value(QStringLiteral("url")).toString(),
                                                 contents.args.value(QStringLiteral("title")).toString(),
                                                 UrlLauncher::instance(), s->settings(),
                                                 s->snackBars());
                });
}

} // namespace vellumora
