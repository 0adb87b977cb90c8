/*
 * Registers three page factories, each of which builds the QObject controller behind one QML page.
 * Opening a page runs its lambda, which reads services from the app state, so nothing is built at
 * registration. The lambdas keep plain pointers to the state and to the router's holder, and both
 * must stay alive as long as the registered factories can run.
 */
#include "ui/network/invite_screens.h"

#include "platform/camera/camera_qr_scanner.h"
#include "platform/timer_scheduler.h"
#include "providers/network/invite_catalogue_prefetch.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/state/app_state.h"
#include "ui/network/invites/invite_acceptance_controller.h"
#include "ui/network/invites/invite_share_sheet.h"
#include "ui/network/invites/qr_scan_controller.h"
#include "utils/async/detached.h"

namespace vellumora {

namespace {

QUrl networkView(const char* fileName)
{
    return QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/network/") + QLatin1String(fileName));
}

} // namespace

void registerInviteScreens(ScreenRegistry& screens, AppState& state,
                           const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    // Points at the holder, not at the router, because the holder may still be empty now. A
    // factory using **r needs it filled by the time its page opens.
    const std::unique_ptr<AppRouter>* r = &router;
    screens.add(QStringLiteral("InviteAcceptanceScreen"),
                networkView("invites/InviteAcceptanceScreen.qml"),
                [s, r](const RoutePage::Contents& contents) -> QObject* {
                    // A missing "payload" argument turns into an empty map, so the controller is
                    // still created.
                    return new InviteAcceptanceController(
                        contents.args.value(QStringLiteral("payload")).toMap(), s->api(),
                        s->settings(), **r, [s](std::int64_t peerId) {
                            // Captures the state and not the controller, so the fetch can go on
                            // after the acceptance page has closed.
                            runDetached(invite_prefetch::prefetchPeerCatalogue(s->api(), peerId));
                        });
                });
    screens.add(QStringLiteral("ScanQrScreen"), networkView("invites/ScanQrScreen.qml"),
                [s, r](const RoutePage::Contents&) -> QObject* {
                    return new QrScanController(CameraQrScanner::factory(),
                                                TimerScheduler::system(), s->api(), s->settings(),
                                                s->snackBars(), **r);
                });
    // This library's code, pushed as a page ("show_my_code").
    screens.add(QStringLiteral("ShowMyCodeScreen"), networkView("invites/ShowMyCodeScreen.qml"),
                [s](const RoutePage::Contents&) -> QObject* {
                    auto* controller =
                        makeInviteLinkController(*s, InviteLinkController::Form::ContactCode);
                    // Starts loading before the page receives the controller. The result arrives
                    // later through the controller's changed signal.
                    runDetached(controller->load());
                    return controller;
                });
}

} // namespace vellumora
