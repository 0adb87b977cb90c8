/*
 * Connects the network pages to the application's shared services. Registration stores one factory
 * per screen name; when a page opens, its factory builds a controller from a Deps bundle of
 * services and small callbacks for navigation, translation and closing. The callbacks hold
 * pointers into the application state, which therefore has to outlive the controllers. The router
 * is reached through a QPointer or through the address of its owner, so no callback keeps it
 * alive. Two helper functions build the my-network and discover controllers that the network page
 * combines.
 */
#include "ui/network/network_screens.h"

#include "platform/timer_scheduler.h"
#include "platform/url_launcher.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "services/hub/city_repository.h"
#include "services/peers/mdns_service.h"
#include "services/translation_service.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/state/app_state.h"
#include "ui/network/catalog/library_catalog_controller.h"
#include "ui/network/connections/network_screen_controller.h"
#include "ui/network/connections/search_peer_controller.h"
#include "ui/network/discover/discover_controller.h"
#include "ui/network/invites/invite_share_sheet.h"
#include "ui/network/peer_details/peer_detail_controller.h"
#include "ui/network/peer_library/peer_library_controller.h"
#include "ui/network/peer_library/peer_library_screens.h"
#include "utils/async/detached.h"

#include <stdexcept>

namespace vellumora {

// Passes no parent to the new controller, so whoever calls this has to settle who owns it.
MyNetworkController* makeMyNetworkController(AppState& state, QPointer<AppRouter> router)
{
    AppState* s = &state;
    // Designated initialisers must follow the order in which Deps declares its members, so a new
    // entry has to go in at its declared position. The stored library id and the discovered peers
    // are given as functions, which lets the controller ask for them again instead of keeping the
    // values of this moment.
    return new MyNetworkController(MyNetworkController::Deps{
        .api = s->api(),
        .contacts = s->contacts(),
        .directory = s->hubDirectory(),
        .pendingPeers = s->pendingPeers(),
        .sync = s->sync(),
        .settings = s->settings(),
        .prefs = s->prefs(),
        .snackBars = s->snackBars(),
        .timers = TimerScheduler::system(),
        .cache = s->networkLists(),
        .libraryId = &AuthService::storedLibraryId,
        .discovered = [] { return MdnsService::peers(); },
        .push =
            [router](QString location, QVariant extra) {
                // The lambda's QPointer turns null when the router is destroyed, so this callback
                // may outlast the router without holding a dangling pointer.
                return pushOn(router, std::move(location), std::move(extra));
            },
        .shareInvite = [s] { runDetached(shareInviteLinkDirect(*s)); },
        .showInviteSheet = [s] { showInviteShareSheet(*s); },
        .translate =
            [s](const QString& key) {
                // The locale is read at every call, so after a language change the next
                // translation already uses the new language.
                return TranslationService::translate(s->settings().locale(), key);
            },
        .screenBuilt =
            [router](const QString& screen) { return router && router->hasScreen(screen); },
        .discoverAvailable = true,
    });
}

// The prompts may be null at first: the network page creates this controller before the object
// that supplies its prompts, and sets them afterwards.
DiscoverController* makeDiscoverController(AppState& state, QPointer<AppRouter> router,
                                           ViewPrompts* prompts)
{
    AppState* s = &state;
    return new DiscoverController(DiscoverController::Deps{
        .directory = s->hubDirectory(),
        .cities = CityRepository::shared(),
        .settings = s->settings(),
        .snackBars = s->snackBars(),
        .prompts = prompts,
        .push =
            [router](QString location, QVariant extra) {
                return pushOn(router, std::move(location), std::move(extra));
            },
        .translate =
            [s](const QString& key) {
                return TranslationService::translate(s->settings().locale(), key);
            },
        .language = [s] { return s->settings().locale().languageCode; },
    });
}

void registerNetworkScreens(ScreenRegistry& screens, AppState& state,
                            const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    // Stores the address of the owning unique_ptr, since the pointer inside it may still be null
    // at registration. The caller must keep that unique_ptr in place for as long as a factory, or
    // a callback that captured r, can run.
    const std::unique_ptr<AppRouter>* r = &router;
    screens.add(
        QStringLiteral("NetworkScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/network/connections/NetworkScreen.qml")),
        [s, r](const RoutePage::Contents& contents) -> QObject* {
            // The router is looked up when the page opens, not at registration, and the callbacks
            // below then share this one guarded pointer.
            QPointer<AppRouter> nav = r->get();
            // The two controllers need each other: the page takes discover in its constructor,
            // while discover needs the prompts that the page owns. Null stands in for the prompts
            // until the page exists.
            auto* discover = makeDiscoverController(*s, nav, nullptr);
            // When initialTab is absent, value() gives an invalid QVariant and toInt() turns it
            // into 0, so the page is created with tab index 0. Text that is not a number gives 0
            // as well.
            auto* page = new NetworkScreenController(
                NetworkScreenController::Deps{
                    .directory = s->hubDirectory(),
                    .push =
                        [nav](QString location, QVariant extra) {
                            return pushOn(nav, std::move(location), std::move(extra));
                        },
                    .pushPage =
                        [nav](QString screen, QVariantMap args) {
                            return pushPageOn(nav, std::move(screen), std::move(args));
                        },
                    .shareInvite = [s] { runDetached(shareInviteLinkDirect(*s)); },
                    .translate =
                        [s](const QString& key) {
                            return TranslationService::translate(s->settings().locale(), key);
                        },
                    .discoverAvailable = true,
                },
                makeMyNetworkController(*s, nav),
                contents.args.value(QStringLiteral("initialTab")).toInt(), nullptr, discover);
            // Closes the loop opened above. This has to happen before the page is returned, as
            // discover holds a null prompts pointer until then.
            discover->setPrompts(page->prompts());
            return page;
        });
    screens.add(
        QStringLiteral("LibraryCatalogScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/network/catalog/LibraryCatalogScreen.qml")),
        [s, r](const RoutePage::Contents& contents) -> QObject* {
            // A missing nodeId argument reaches the controller as an empty string, because nothing
            // here rejects it. The empty clock entry supplies no clock function of its own.
            auto* page = new LibraryCatalogController(
                LibraryCatalogController::Deps{
                    .directory = s->hubDirectory(),
                    .ffi = FfiService::instance(),
                    .api = s->api(),
                    .snackBars = s->snackBars(),
                    .cities = CityRepository::shared(),
                    .notifier = &s->bookRefresh(),
                    .launcher = &UrlLauncher::instance(),
                    .canBorrowBooks = [s] { return s->settings().canBorrowBooks(); },
                    .language = [s] { return s->settings().locale().languageCode; },
                    .translate =
                        [s](const QString& key) {
                            return TranslationService::translate(s->settings().locale(), key);
                        },
                    .clock = {},
                    .log = [](const QString& line) { qDebug().noquote() << line; },
                    .goBack =
                        [r] {
                            // Reads the router again through its owner at the moment of going
                            // back, and does nothing if there is none. The other pages' close
                            // callbacks that use nav hold the router found when the page opened.
                            if (QPointer<AppRouter> nav = r->get())
                                nav->pop();
                        },
                },
                contents.args.value(QStringLiteral("nodeId")).toString());
            // Called only after construction, when the callbacks and the node id are in place, and
            // before the page is handed over.
            page->start();
            return page;
        });
    screens.add(
        QStringLiteral("SearchPeerScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/network/connections/SearchPeerScreen.qml")),
        [s, r](const RoutePage::Contents&) -> QObject* {
            QPointer<AppRouter> nav = r->get();
            // The service is resolved once per opening and its address is captured by the search
            // and connect callbacks, so it must outlive this controller.
            ApiService* api = &s->api();
            return new SearchPeerController(SearchPeerController::Deps{
                .search = [api](QString query) { return api->searchPeers(std::move(query)); },
                .discovered = [] { return MdnsService::peers(); },
                .connect =
                    [api](QString name, QString url) {
                        ApiService::PeerConnection peer;
                        peer.name = std::move(name);
                        peer.url = std::move(url);
                        return api->connectPeer(std::move(peer));
                    },
                .push =
                    [nav](QString location, QVariant extra) {
                        return pushOn(nav, std::move(location), std::move(extra));
                    },
                .close =
                    [nav](QVariant result) {
                        // The null test matters because closing can be requested after the router
                        // has been destroyed. The result is passed on to pop for the page below.
                        if (nav)
                            nav->pop(result);
                    },
                .snackBars = s->snackBars(),
                .translate =
                    [s](const QString& key) {
                        return TranslationService::translate(s->settings().locale(), key);
                    },
                .counted =
                    [s](const QString& key, qint64 count) {
                        // Separate from translate because the wording depends on the count, which
                        // the plural look-up needs along with the locale and key.
                        return TranslationService::plural(s->settings().locale(), key, count);
                    },
            });
        });
    screens.add(
        QStringLiteral("PeerBookListScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/network/peer_library/PeerBookListScreen.qml")),
        [s, r](const RoutePage::Contents& contents) -> QObject* {
            // The raw argument map is handed on whole, so reading and checking it is left to
            // makePeerLibraryController. Only the way back is supplied here, with the router read
            // when it is used.
            return makePeerLibraryController(*s, contents.args, [r] {
                if (QPointer<AppRouter> nav = r->get())
                    nav->pop();
            });
        });
    screens.add(
        QStringLiteral("PeerDetailScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/network/peer_details/PeerDetailScreen.qml")),
        [s, r](const RoutePage::Contents& contents) -> QObject* {
            // The relation travels as a typed object inside the variant, not as an id to be looked
            // up, so the page that pushes this screen must supply it.
            const QVariant relation = contents.args.value(QStringLiteral("relation"));
            // Demands the exact type, not merely a convertible one, because the cast below reads
            // the variant's raw storage. An absent argument has an invalid meta type and is
            // refused here too, so the factory throws before any controller is created.
            if (relation.metaType() != QMetaType::fromType<LibraryRelation>())
                throw std::invalid_argument("The peer details need the library relation.");
            QPointer<AppRouter> nav = r->get();
            return new PeerDetailController(
                PeerDetailController::Deps{
                    .api = s->api(),
                    .snackBars = s->snackBars(),
                    .directory = &s->hubDirectory(),
                    .translate =
                        [s](const QString& key) {
                            return TranslationService::translate(s->settings().locale(), key);
                        },
                    .push =
                        [nav](QString location, QVariant extra) {
                            return pushOn(nav, std::move(location), std::move(extra));
                        },
                    .close =
                        [nav](QVariant result) {
                            // The guarded router may have gone by the time the page closes; then
                            // the result is dropped.
                            if (nav)
                                nav->pop(result);
                        },
                },
                // Checked above; a relation has no empty value for QVariant::value to make.
                *static_cast<const LibraryRelation*>(relation.constData()));
        });
}

} // namespace vellumora
