/*
 * Registers the ISBN capture screen: its QML file and a factory that builds a controller for each
 * opened page. The factory turns the route's arguments into the controller's mode and destination,
 * and wraps the app's repositories, web service, snack bars and router into the services the
 * controller calls. Control then runs from the controller through these callbacks back into the
 * shared app state. The state and the router's holder are captured by address, so both must
 * outlive the registered factory.
 */
#include "ui/acquisition/scan_screens.h"

#include "providers/book_refresh_notifier.h"
#include "providers/flash_message_provider.h"
#include "providers/hub_catalog_sync.h"
#include "providers/theme_provider.h"
#include "rules/book_url_helper.h"
#include "services/api/api_service.h"
#include "services/translation_service.h"
#include "ui/acquisition/scan_screen_controller.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/state/app_state.h"
#include "utils/async/detached.h"

#include <QPointer>

namespace vellumora {

void registerScanScreens(ScreenRegistry& screens, AppState& state,
                         const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    // The holder is kept, not the router in it: the router is read when a page is built, so it may
    // be set or replaced after registration.
    const std::unique_ptr<AppRouter>* r = &router;
    screens.add(
        QStringLiteral("ScanScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/acquisition/ScanScreen.qml")),
        [s, r](const RoutePage::Contents& contents) -> QObject* {
            // Guarded, because the open and close callbacks can run after the router is gone; they
            // then do nothing.
            QPointer<AppRouter> nav = r->get();
            // Filled by position, so the order here must follow the fields of ScanServices.
            ScanServices services{
                s->books(),
                s->copies(),
                s->snackBars(),
                [s](const char* key) {
                    return TranslationService::translate(s->settings().locale(),
                                                         QString::fromLatin1(key));
                },
                [s](QString isbn) { return s->api().lookupBook(isbn, s->settings().locale()); },
                [] { return BookUrlHelper::isOnline(); },
                [s](QString collectionId, std::int64_t bookId) {
                    return s->api().addBookToCollection(collectionId, bookId);
                },
                [nav](QString location, QVariantMap args) {
                    if (nav)
                        runDetached(nav->push(location, args));
                },
                [nav](QVariant result) {
                    if (nav)
                        nav->pop(result);
                },
                [s] {
                    s->hubCatalog().markCatalogDirty();
                    s->hubCatalog().syncCatalogIfDirty();
                },
                [s] { s->bookRefresh().refresh(); },
                [s] { s->flashMessages().markHasBooks(); },
            };
            // Made without a parent and handed out raw: nothing here deletes it.
            auto* controller =
                new ScanScreenController(ScanArgs::fromMap(contents.args), std::move(services));
            controller->start();
            return controller;
        });
}

} // namespace vellumora
