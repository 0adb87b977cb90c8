/*
 * Connects the collection pages to the rest of the application: the library's collections tab, the
 * route of a single collection and the factories that build each screen's controller. A route
 * resolves to a RouteScreen, which carries a screen name and a Collection argument; the factory
 * registered under that name takes the argument out again. Controllers receive their services and
 * a set of callbacks for navigation, translation and refreshing, so the wiring to AppState and
 * AppRouter stays here. The callbacks keep plain pointers into AppState, which therefore has to
 * outlive the controllers.
 */
#include "ui/collections/collection_screens.h"

#include "data/repositories/collection_repository.h"
#include "providers/book_refresh_notifier.h"
#include "providers/hub_catalog_sync.h"
#include "providers/theme_provider.h"
#include "services/import_export/collection_export_service.h"
#include "services/import_export/curated_lists_service.h"
#include "services/translation_service.h"
#include "ui/catalogue/list/library_controller.h"
#include "ui/collections/detail/collection_detail_controller.h"
#include "ui/collections/import/import_curated_list_controller.h"
#include "ui/collections/import/import_shared_list_controller.h"
#include "ui/collections/list/collection_list_controller.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/state/app_state.h"
#include "utils/locale/language_tags.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace vellumora {

namespace {

// The name is a path below the collections folder, subfolder included:
// "detail/CollectionDetailScreen.qml" is looked up in the resources under ui/collections/detail.
QUrl collectionView(const char* fileName)
{
    return QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/collections/") + QLatin1String(fileName));
}

// The screen name and the "collection" key have to match what registerCollectionScreens()
// registers and reads; its factory throws when the key holds no Collection.
RouteScreen detailScreen(const Collection& collection)
{
    return RouteScreen{QStringLiteral("CollectionDetailScreen"),
                       {{QStringLiteral("collection"), QVariant::fromValue(collection)}},
                       {},
                       false};
}

// The page of the collection the navigation hands over; a typed address names it by id only,
// and is looked up among the collections (an unknown id is no page).
QCoro::Task<std::optional<RouteScreen>> collectionPage(CollectionRepository* collections,
                                                       RouteRequest request)
{
    // The exact type test is what makes the cast below valid. It also spares the lookup, so a
    // collection handed over by the navigation is shown as it was passed.
    if (request.extra.metaType() == QMetaType::fromType<Collection>())
        co_return detailScreen(*static_cast<const Collection*>(request.extra.constData()));
    // The address carries the id percent-encoded: "my%20list" has to become "my list" before it
    // can equal a collection's id.
    const QString id =
        QUrl::fromPercentEncoding(request.params.value(QStringLiteral("id")).toUtf8());
    const QList<Collection> all = co_await collections->getCollections();
    for (const Collection& collection : all) {
        if (collection.id() == id)
            co_return detailScreen(collection);
    }
    co_return std::nullopt;
}

// The locale and the collection are taken by value because the calling lambda's arguments may be
// gone once this coroutine suspends.
QCoro::Task<ShareSheet::Outcome> shareCollection(ApiService* api, AppLocale locale,
                                                 Collection collection)
{
    // The writer lives in this coroutine's frame, so the export has to be awaited here. Returning
    // its task directly would destroy the writer while the task still needs it.
    CollectionExportService writer(*api, ShareSheet::instance(), std::move(locale));
    const ShareSheet::Outcome outcome = co_await writer.shareCollection(std::move(collection));
    co_return outcome;
}

// The curated lists' page; true when it imported a list.
QCoro::Task<bool> browseCuratedOn(QPointer<AppRouter> router)
{
    const QVariant imported =
        co_await pushPageOn(std::move(router), QStringLiteral("ImportCuratedListScreen"));
    // An empty result converts to false, so it counts as nothing imported.
    co_return imported.toBool();
}

// The shared follow-up to a change made in the tab or on one of the pages. The catalogue is marked
// dirty before the sync is requested, since that request is conditional on the mark.
void catalogueChanged(AppState* s)
{
    s->bookRefresh().refresh();
    s->hubCatalog().markCatalogDirty();
    s->hubCatalog().syncCatalogIfDirty();
}

} // namespace

void attachCollectionsTab(LibraryController& library, AppState& state, AppRouter* router)
{
    AppState* s = &state;
    // Goes null when the router is destroyed, so the callbacks below do not keep a dangling
    // address.
    QPointer<AppRouter> nav = router;
    // The library is passed as the parent and so deletes the controller with itself.
    library.setCollectionsTab(new CollectionListController(
        {
            s->collections(),
            s->settings(),
            s->snackBars(),
            s->bookRefresh(),
            [s] { catalogueChanged(s); },
            [nav](QString location, QVariant extra) {
                return pushOn(nav, std::move(location), std::move(extra));
            },
            [nav] { return browseCuratedOn(nav); },
        },
        &library));
}

void registerCollectionRoutes(RouteTable& table, CollectionRepository& collections)
{
    CollectionRepository* repository = &collections;
    table.add({QStringLiteral("/collections/:id"), true, nullptr, nullptr,
               [repository](RouteRequest request) {
                   return collectionPage(repository, std::move(request));
               }});
}

void registerCollectionScreens(ScreenRegistry& screens, AppState& state,
                               const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    // The address of the unique_ptr is kept, not the router in it, which may still be null at this
    // point. The unique_ptr itself must therefore stay in place for as long as a factory can run.
    const std::unique_ptr<AppRouter>* r = &router;
    screens.add(QStringLiteral("ImportSharedListScreen"),
                collectionView("import/ImportSharedListScreen.qml"),
                [s, r](const RoutePage::Contents&) -> QObject* {
                    // Read when the page is built and then held weakly: a result reported after
                    // the router is gone is dropped by the check in the last callback.
                    QPointer<AppRouter> nav = r->get();
                    // Captured as a pointer rather than as a locale, so each translation and each
                    // language query uses the setting of that moment.
                    ThemeProvider* settings = &s->settings();
                    return new ImportSharedListController({
                        s->api(),
                        s->snackBars(),
                        [settings](const QString& key, const TranslationParams& params) {
                            return TranslationService::translate(settings->locale(), key, params);
                        },
                        [settings] { return settings->locale().languageCode; },
                        [] { return QGuiApplication::clipboard()->text(); },
                        [s] { catalogueChanged(s); },
                        [nav](QVariant result) {
                            if (nav)
                                nav->pop(result);
                        },
                    });
                });
    screens.add(QStringLiteral("ImportCuratedListScreen"),
                collectionView("import/ImportCuratedListScreen.qml"),
                [s, r](const RoutePage::Contents&) -> QObject* {
                    QPointer<AppRouter> nav = r->get();
                    ThemeProvider* settings = &s->settings();
                    auto* controller = new ImportCuratedListController({
                        s->api(),
                        s->snackBars(),
                        CuratedListsService::instance(),
                        [settings](const QString& key, const TranslationParams& params) {
                            return TranslationService::translate(settings->locale(), key, params);
                        },
                        [settings] { return settings->locale().languageCode; },
                        [settings] {
                            // The interface language joins the languages the user listed. Both go
                            // through the same normalisation, so a language present in both
                            // appears once in the set. It is built anew on each call and so
                            // follows later changes of the settings.
                            QSet<QString> codes{
                                normalizeLanguageCode(settings->locale().languageCode)};
                            for (const QString& code : settings->userLanguages())
                                codes.insert(normalizeLanguageCode(code));
                            return codes;
                        },
                        [s] { catalogueChanged(s); },
                        [nav](QVariant result) {
                            if (nav)
                                nav->pop(result);
                        },
                        [](const QString& line) { qDebug().noquote() << line; },
                    });
                    // Connected before start(), so no language change falls between the two. The
                    // controller is the receiver, which makes Qt drop the connection when it is
                    // destroyed.
                    QObject::connect(settings, &ThemeProvider::changed, controller,
                                     &ImportCuratedListController::languagesChanged);
                    controller->start();
                    return controller;
                });
    screens.add(QStringLiteral("CollectionDetailScreen"),
                collectionView("detail/CollectionDetailScreen.qml"),
                [s, r](const RoutePage::Contents& contents) -> QObject* {
                    const QVariant arg = contents.args.value(QStringLiteral("collection"));
                    // Checked before the cast below, which would otherwise read foreign memory as
                    // a Collection. Opening the page without its collection ends in this
                    // exception, not in an empty page.
                    if (arg.metaType() != QMetaType::fromType<Collection>())
                        throw std::runtime_error("The collection page needs its collection.");
                    AppRouter* nav = r->get();
                    ApiService* api = &s->api();
                    auto* controller = new CollectionDetailController(
                        *static_cast<const Collection*>(arg.constData()),
                        {
                            s->collections(),
                            s->books(),
                            s->copies(),
                            s->api(),
                            s->settings(),
                            s->snackBars(),
                            [api, s](Collection collection) {
                                // The locale is read when sharing begins, so the export uses the
                                // language set at that time, not the one the page was opened with.
                                return shareCollection(api, s->settings().locale(),
                                                       std::move(collection));
                            },
                            [s] { catalogueChanged(s); },
                            [nav](QString location, QVariant extra) {
                                return nav->push(std::move(location), std::move(extra));
                            },
                            [nav](QVariant result) { nav->pop(result); },
                        });
                    controller->start();
                    return controller;
                });
}

} // namespace vellumora
