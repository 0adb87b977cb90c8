/*
 * Fills the screen registry with factories that build a controller when a page opens, and fits the
 * navigation shell with its quick actions, flash bar, overlays and handlers.
 * registerShellScreens() can run while the router pointer is still empty, whereas
 * attachShellParts() takes a finished router and so comes later. Both leave the address of the
 * AppState in closures that run long after they return, so the state must outlive the registry's
 * factories and the shell.
 */
#include "ui/shell/shell_screens.h"

#include "ui/network/invites/invite_share_sheet.h"

#include "platform/share_sheet.h"
#include "platform/url_launcher.h"
#include "providers/flash_message_provider.h"
#include "providers/hub_directory_provider.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"
#include "services/env_config.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/startup/app_startup.h"
#include "ui/frame/state/app_state.h"
#include "ui/games/games_screens.h"
#include "ui/gamification/celebrations/celebration_service.h"
#include "ui/network/invites/invite_share_sheet.h"
#include "ui/shell/feedback/feedback_controller.h"
#include "ui/shell/help/help_controller.h"
#include "ui/shell/help/web_view_controller.h"
#include "ui/shell/navigation/shell_controller.h"
#include "ui/shell/quick_actions/quick_actions_controller.h"
#include "ui/shell/tour/onboarding_tour_controller.h"
#include "utils/async/detached.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace vellumora {

namespace {

// The name is the path below the shell folder: "help/HelpScreen.qml" gives
// "qrc:/Vellumora/Ui/ui/shell/help/HelpScreen.qml".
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
    // The address of the unique_ptr is kept, not that of the router, which may not exist yet. A
    // factory's **r reads the router at the moment a page opens, so the unique_ptr must stay in
    // place and be filled by then.
    const std::unique_ptr<AppRouter>* r = &router;
    screens.add(QStringLiteral("OnboardingTourScreen"), shellView("tour/OnboardingTourScreen.qml"),
                [s, r](const RoutePage::Contents&) -> QObject* {
                    return new OnboardingTourController(s->prefs(), s->settings(), **r);
                });
    screens.add(QStringLiteral("FeedbackScreen"), shellView("feedback/FeedbackScreen.qml"),
                [s, r](const RoutePage::Contents&) -> QObject* {
                    return new FeedbackController(
                        hubClient(), ApiService::hubUrl(), QCoreApplication::applicationVersion(),
                        s->settings(), s->snackBars(), ShareSheet::instance(), **r);
                });
    screens.add(QStringLiteral("WebViewScreen"), shellView("help/WebViewScreen.qml"),
                [s](const RoutePage::Contents& contents) -> QObject* {
                    // An argument the route did not pass reads as an empty string here, since
                    // value() gives an invalid variant for a missing key.
                    return new WebViewController(
                        contents.args.value(QStringLiteral("url")).toString(),
                        contents.args.value(QStringLiteral("title")).toString(),
                        UrlLauncher::instance(), s->settings(), s->snackBars());
                });
    screens.add(QStringLiteral("HelpScreen"), shellView("help/HelpScreen.qml"),
                [s, r](const RoutePage::Contents& contents) -> QObject* {
                    const QVariant topic = contents.args.value(QStringLiteral("topic"));
                    // A page opened without a topic hands over nullopt, which keeps "no topic"
                    // apart from a topic with some text.
                    return new HelpController(
                        s->settings(), **r,
                        topic.isNull() || !topic.isValid() ? std::nullopt
                                                           : std::optional(topic.toString()),
                        EnvConfig::showDevTools(),
                        // Only the support mail address built by the page comes here: the
                        // outside-address launcher takes web addresses only.
                        [](const QUrl& mail) {
                            // The scheme is tested first, so for any other address the result is
                            // false and nothing is opened.
                            return mail.scheme() == QLatin1String("mailto") &&
                                   QDesktopServices::openUrl(mail);
                        });
                });
}

namespace {

// The library's name in the core, then in the hub directory; a name the directory cannot take now
// is kept by it and sent at the next start, so that step never fails the save.
QCoro::Task<void> updateLibraryName(AppState& state, QString name)
{
    // The core is awaited first: if it throws, the coroutine ends here and the hub never hears of
    // a name that was not saved. The name is still needed below, so it is moved only in the second
    // call.
    co_await FfiService::instance().updateLibraryName(name);
    runDetached(state.hubDirectory().syncDisplayName(std::move(name)));
}

} // namespace

void attachShellParts(ShellController& shell, AppState& state, AppRouter& router)
{
    // The directory is told only when this run has one: without the core there is none.
    shell.setHubRename([s = &state](QString name) -> QCoro::Task<void> {
        // Without a directory the task ends with nothing done. A QCoro task starts at once, so the
        // captured pointer is read before the first suspension and the coroutine does not need the
        // lambda object afterwards.
        if (HubDirectoryProvider* directory = s->existingHubDirectory())
            co_await directory->syncDisplayName(std::move(name));
    });
    shell.setQuickActions(new QuickActionsController(
        router, state.tags(), state.prefs(), state.snackBars(), state.settings(),
        [] { return FrameGlobals::hierarchicalTagsEnabled(); },
        [s = &state] { showInviteShareSheet(*s); }));
    // The rename handler returns its task, so the flash bar can wait for the core's part of the
    // save; the hub's part runs on its own.
    shell.setFlashBar(new FlashBarController(
        state.flashMessages(), state.settings(), state.prefs(), state.snackBars(), router,
        [s = &state](QString name) { return updateLibraryName(*s, std::move(name)); }));
    // The layer is only lent to the shell by address and stays with the celebrations service.
    shell.setOverlays(&state.celebrations().shellLayer());
    // With the shell as context object the connection ends when the shell is destroyed.
    QObject::connect(&shell, &ShellController::gameResetRequested, &shell,
                     [s = &state](const QString& route) { resetGameFromDrawer(*s, route); });
}

} // namespace vellumora
