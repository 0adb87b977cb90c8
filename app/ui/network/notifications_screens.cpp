/*
 * Registers the factory that builds a notification controller for its screen and wires it to the
 * application's provider, settings, peer request and router.
 */
#include "ui/network/notifications_screens.h"

#include "services/api/api_service.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/state/app_state.h"
#include "ui/network/notifications/notifications_controller.h"
#include "utils/async/detached.h"

namespace vellumora {

void registerNotificationsScreens(ScreenRegistry& screens, AppState& state,
                                  const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    // The factory keeps the address of the owning pointer, not the router, and follows it at each
    // navigation. That pointer must outlive the registered factory and be filled before the first
    // navigation.
    const std::unique_ptr<AppRouter>* r = &router;
    screens.add(
        QStringLiteral("NotificationsScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/network/notifications/NotificationsScreen.qml")),
        [s, r](const RoutePage::Contents&) -> QObject* {
            ApiService* api = &s->api();
            return new NotificationsController(
                s->notifications(), s->settings(), [api] { return api->getPeers(); },
                [r](const QString& location, const QVariant& extra) {
                    runDetached((*r)->push(location, extra));
                });
        });
}

} // namespace vellumora
