/*
 * Connects the shelf controllers to the rest of the application. depsOf() bundles the services and
 * navigation callbacks that both controllers take. One function registers a factory that makes the
 * management controller when it runs; the other makes the tab controller at once and hands it to
 * the library.
 */
#include "ui/shelves/shelves_screens.h"

#include "ui/catalogue/list/library_controller.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/startup/app_startup.h"
#include "ui/frame/state/app_state.h"
#include "ui/shelves/shelf_management_controller.h"
#include "ui/shelves/shelves_screen_controller.h"

#include <QPointer>

namespace vellumora {

namespace {

ShelfScreenDeps depsOf(AppState& state, AppRouter* router)
{
    // The callbacks may outlive the router, so they hold a QPointer, which turns null when the
    // router is deleted; the replace callback then does nothing.
    QPointer<AppRouter> nav = router;
    return ShelfScreenDeps{state.tags(), state.settings(), state.snackBars(),
                           [] { return FrameGlobals::hierarchicalTagsEnabled(); },
                           ShelfScreenDeps::Navigation{[nav](QString location, QVariant extra) {
                                                           return pushOn(nav, std::move(location),
                                                                         std::move(extra));
                                                       },
                                                       [nav](QString location) {
                                                           if (nav)
                                                               nav->navigate(location);
                                                       }}};
}

} // namespace

void registerShelvesScreens(ScreenRegistry& screens, AppState& state,
                            const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    // The factory keeps the address of the unique_ptr itself, so that object and the state must
    // stay in place for as long as the factory can run.
    const std::unique_ptr<AppRouter>* r = &router;
    screens.add(QStringLiteral("ShelfManagementScreen"),
                QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/shelves/ShelfManagementScreen.qml")),
                [s, r](const RoutePage::Contents&) -> QObject* {
                    return new ShelfManagementController(depsOf(*s, r->get()));
                });
}

void attachShelvesTab(LibraryController& library, AppState& state, AppRouter* router)
{
    if (library.shelfList())
        return;
    // The library is the QObject parent, so the tab is deleted along with it.
    library.setShelvesTab(new ShelvesScreenController(depsOf(state, router), &library));
}

} // namespace vellumora
