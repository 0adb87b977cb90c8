/*
 * Registers the online search page with a factory that packs the application's services and
 * callbacks into one value, hands it to a new controller with the search text taken from the
 * route's address, and starts it. Navigation goes through a guarded router pointer, and searches
 * reach the API service through thin lambdas.
 */
#include "ui/catalogue/external_search_screens.h"

#include "providers/flash_message_provider.h"
#include "providers/hub_catalog_sync.h"
#include "rules/book_url_helper.h"
#include "services/api/api_service.h"
#include "ui/catalogue/search/external_search_controller.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/state/app_state.h"
#include "ui/gamification/celebrations/book_celebrations.h"
#include "ui/gamification/gamification_screens.h"

#include <QUrlQuery>

namespace vellumora {

namespace {

// Keeps a missing q item (nullopt) apart from one that is there but empty (an empty string).
std::optional<QString> queryOf(const QString& location)
{
    // The query is split while still percent-encoded and only the value is decoded afterwards:
    // "q=a%26b" gives "a&b", whereas decoding first would cut it at the ampersand.
    const QUrlQuery query(QUrl(location).query(QUrl::FullyEncoded));
    if (!query.hasQueryItem(QStringLiteral("q")))
        return std::nullopt;
    return query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
}

} // namespace

void registerExternalSearchScreens(ScreenRegistry& screens, AppState& state,
                                   const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    const std::unique_ptr<AppRouter>* r = &router;
    screens.add(
        QStringLiteral("ExternalSearchScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/catalogue/search/ExternalSearchScreen.qml")),
        [s, r](const RoutePage::Contents& contents) -> QObject* {
            // Read when the factory runs; it turns null if the router goes away before the
            // callbacks do.
            QPointer<AppRouter> nav = r->get();
            auto* celebrations = makeBookCelebrations(*s, contents.inShell);
            ExternalSearchServices services{
                s->api(),
                s->copies(),
                s->settings(),
                s->snackBars(),
                s->bookRefresh(),
                *celebrations,
                [s](std::optional<QString> language, BookSearch search) {
                    return s->api().searchBooks(std::move(language), std::move(search));
                },
                [s](bool french) { return external_search::loadSearchSources(s->api(), french); },
                [] { return BookUrlHelper::isOnline(); },
                [nav](QString location) { return pushOn(nav, std::move(location)); },
                [nav](QString screen, QVariantMap args) {
                    return pushPageOn(nav, std::move(screen), std::move(args));
                },
                [nav](QVariant result) {
                    if (nav)
                        nav->pop(result);
                },
                [s] {
                    s->hubCatalog().markCatalogDirty();
                    s->hubCatalog().syncCatalogIfDirty();
                },
                [s] { s->flashMessages().markHasBooks(); },
            };
            // The callbacks keep a pointer to the application state, which must outlive the
            // controller.
            auto* controller =
                new ExternalSearchController(std::move(services), queryOf(contents.location));
            // The services refer to this object, so it is tied to the controller's life before
            // start() runs.
            celebrations->setParent(controller);
            controller->start();
            return controller;
        });
}

} // namespace vellumora
