/*
 * Registers the settings page with the screen registry. When the screen is made, the factory
 * gathers the services from the application state and from shared instances, builds a
 * SettingsController with them, applies the route's arguments and starts it. The state and the
 * router's owner are captured as plain pointers, so both must outlive the registered factory and
 * the callbacks it hands to the page.
 */
#include "ui/settings/settings_screens.h"

#include "platform/url_launcher.h"
#include "services/bridge/ffi_service.h"
#include "services/hub/city_repository.h"
#include "ui/backup/backup_screens.h"
#include "ui/backup/settings_group/backup_group_controller.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/routing/route_page.h"
#include "ui/frame/startup/app_startup.h"
#include "ui/frame/state/app_state.h"
#include "ui/settings/page/settings_controller.h"
#include "utils/async/detached.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

namespace vellumora {

namespace {

// Takes the address of the owning pointer, not of the router, so the router is looked up at each
// call. While there is none, navigation does nothing. With replace set the location goes through
// go, otherwise through push.
std::function<void(QString)> settingsNavigation(const std::unique_ptr<AppRouter>* router,
                                                bool replace)
{
    return [router, replace](QString location) {
        AppRouter* nav = router->get();
        if (!nav)
            return;
        if (replace)
            runDetached(nav->go(std::move(location)));
        else
            runDetached(nav->push(std::move(location)));
    };
}

} // namespace

void registerSettingsScreens(ScreenRegistry& screens, AppState& state,
                             const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    const std::unique_ptr<AppRouter>* r = &router;
    screens.add(QStringLiteral("SettingsScreen"),
                QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/settings/page/SettingsScreen.qml")),
                [s, r](const RoutePage::Contents& contents) -> QObject* {
                    // The values are matched by position. The two navigation callbacks have the
                    // same type, so swapping them would still compile and exchange push and go.
                    SettingsController::Services services{
                        s->settings(),
                        s->api(),
                        FfiService::instance(),
                        s->prefs(),
                        s->snackBars(),
                        UrlLauncher::instance(),
                        s->hubDirectory(),
                        CityRepository::shared(),
                        makeBackupGroup(*s, *r),
                        settingsNavigation(r, false),
                        settingsNavigation(r, true),
                        [](QString text) { QGuiApplication::clipboard()->setText(text); },
                        [r](QString screen) { return r->get() && (*r)->hasScreen(screen); },
                        &FrameGlobals::hierarchicalTagsEnabled(),
                        QCoreApplication::applicationVersion() +
                            QStringLiteral(" (" VELLUMORA_BUILD_NUMBER ")"),
                        &s->sheets(),
                    };
                    auto* page = new SettingsController(std::move(services));
                    // "/settings/location" opens the page on its languages group.
                    const QString open =
                        contents.args.value(QStringLiteral("openGroup")).toString();
                    // The group is opened before start(), so the page starts with it already
                    // expanded.
                    if (!open.isEmpty())
                        page->setGroupExpanded(open, true);
                    page->start();
                    return page;
                });
}

} // namespace vellumora
