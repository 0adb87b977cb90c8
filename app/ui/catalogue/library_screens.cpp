/*
 * Registers the library page with the screen registry and tells the shared cover loader where the
 * API is. Registration only stores a factory; the controller is built when the factory runs, from
 * the application state and router as they are then. The factory takes its starting filters from
 * the page's arguments and its address, attaches the shelves and collections tabs, and links the
 * controller to the application's resume signal. The state and the router's owning pointer are
 * held by address, so both must outlive the registered closures.
 */
#include "ui/catalogue/library_screens.h"

#include "services/api/api_service.h"
#include "services/covers/cover_image_loader.h"
#include "services/peers/sync_service.h"
#include "ui/catalogue/list/library_controller.h"
#include "ui/collections/collection_screens.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/startup/app_lifecycle.h"
#include "ui/frame/state/app_state.h"
#include "ui/shelves/shelves_screens.h"
#include "utils/async/detached.h"

#include <QUrlQuery>

namespace vellumora {

namespace {

// A name that is present without a value counts as given: "?tag=" answers with an empty text, a
// missing tag with none. Percent codes are decoded, so "?tag=Old%20maps" gives "Old maps".
std::optional<QString> queryOf(const QUrl& url, const QString& name)
{
    const QUrlQuery query(url);
    if (!query.hasQueryItem(name))
        return std::nullopt;
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

} // namespace

void registerLibraryScreens(ScreenRegistry& screens, AppState& state,
                            const std::unique_ptr<AppRouter>& router)
{
    ApiService* api = &state.api();
    // The address is asked for at each call of the closure, so a later change of the client's base
    // URL is followed.
    CoverImageLoader::instance().setApiBaseUrl([api] { return api->baseUrl(); });

    AppState* s = &state;
    const std::unique_ptr<AppRouter>* r = &router;
    screens.add(
        QStringLiteral("LibraryScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/catalogue/list/LibraryScreen.qml")),
        [s, r](const RoutePage::Contents& contents) -> QObject* {
            const QUrl location(contents.location);
            const QVariant tag = contents.args.value(QStringLiteral("tag"));
            // The members are filled by position, so this order must match the order in which
            // Services declares them.
            BookListController::Services services{s->books(),
                                                  s->tags(),
                                                  s->api(),
                                                  s->bookRefresh(),
                                                  s->sortPreference(),
                                                  s->settings(),
                                                  s->snackBars(),
                                                  r->get(),
                                                  [s] { runDetached(s->sync().syncAllPeers()); },
                                                  &s->collections()};
            // A missing "initialTab" reads as 0. The tag argument and the address's tag are passed
            // separately.
            auto* controller = new LibraryController(
                services, contents.args.value(QStringLiteral("initialTab")).toInt(),
                tag.isNull() || !tag.isValid() ? std::nullopt : std::optional(tag.toString()),
                queryOf(location, QStringLiteral("tag")),
                queryOf(location, QStringLiteral("status")));
            attachShelvesTab(*controller, *s, r->get());
            attachCollectionsTab(*controller, *s, r->get()); // loaded when shown
            AppLifecycle* lifecycle = AppLifecycle::forApplication(controller);
            // With the controller as context, the connection ends when the controller is
            // destroyed.
            QObject::connect(lifecycle, &AppLifecycle::resumed, controller,
                             &LibraryController::onResumed);
            return controller;
        });
}

} // namespace vellumora
