/*
 * Registers the profile page with the screen registry. The factory runs when the page is opened:
 * it builds a controller from the application state's services, wires its callbacks to the router,
 * the invitation sheet and the network announcement, and starts its loads.
 */
#include "ui/profile/profile_screens.h"

#include "providers/core_settings_link.h"
#include "providers/theme_provider.h"
#include "services/bridge/ffi_service.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/state/app_state.h"
#include "ui/network/invites/invite_share_sheet.h"
#include "ui/profile/profile_controller.h"
#include "utils/async/detached.h"

#include <QDebug>

namespace vellumora {

namespace {

// The announcement under a new name, as start-up makes it: the peer listener's port and the
// library's public keys (the settings link fetches them), then browsing again.
QCoro::Task<void> announceRenamedLibrary(QString name)
{
    CoreSettingsLink link;
    // The running announcement is stopped before a new one starts under the changed name. The id
    // and the port are read in between because startDiscovery needs both.
    co_await link.stopDiscovery();
    const QString uuid = co_await link.libraryUuid();
    const qint64 port = co_await link.peerListenerPort();
    co_await link.startDiscovery(std::move(name), port, uuid);
}

} // namespace

void registerProfileScreens(ScreenRegistry& screens, AppState& state,
                            const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    // The address of the unique_ptr is kept, not the router's, so the unique_ptr itself must
    // outlive the registered factory.
    const std::unique_ptr<AppRouter>* r = &router;
    screens.add(QStringLiteral("ProfileScreen"),
                QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/profile/ProfileScreen.qml")),
                [s, r](const RoutePage::Contents&) -> QObject* {
                    ThemeProvider* settings = &s->settings();
                    auto* controller = new ProfileController({
                        s->api(),
                        s->api().useFfi() ? &FfiService::instance() : nullptr,
                        &s->hubDirectory(),
                        s->settings(),
                        s->prefs(),
                        s->snackBars(),
                        [settings](const QString& key, const TranslationParams& params) {
                            // The locale is read at each call, so texts follow a language change
                            // while the page is open.
                            return TranslationService::translate(settings->locale(), key, params);
                        },
                        [r](const QString& location) { runDetached((*r)->push(location, {})); },
                        [s] { showInviteShareSheet(*s); },
                        announceRenamedLibrary,
                        [](const QString& line) { qDebug().noquote() << line; },
                        true,
                    });
                    // Started before the controller is returned, so a cached status can already be
                    // in place when the page first reads it.
                    controller->start();
                    return controller;
                });
}

} // namespace vellumora
