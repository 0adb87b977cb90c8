#include "ui/network/network_screens.h"

#include "platform/timer_scheduler.h"
#include "providers/theme_provider.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/mdns_service.h"
#include "services/translation_service.h"
#include "ui/frame/app_router.h"
#include "ui/frame/app_state.h"
#include "ui/network/invite_share_sheet.h"
#include "ui/network/network_screen_controller.h"
#include "ui/network/peer_details/peer_detail_controller.h"
#include "ui/network/peer_library/peer_library_controller.h"
#include "ui/network/peer_library/peer_library_screens.h"
#include "ui/network/search_peer_controller.h"
#include "utils/detached.h"

#include <stdexcept>

namespace vellumora {

namespace {

QCoro::Task<std::optional<qint64>> networkLibraryId()
{
    AuthService auth;
    co_return co_await auth.getLibraryId();
}

} // namespace

MyNetworkController* makeMyNetworkController(AppState& state, QPointer<AppRouter> router)
{
    AppState* s = &state;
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
        .libraryId = networkLibraryId,
        .discovered = [] { return MdnsService::peers(); },
        .push =
            [router](QString location, QVariant extra) {
                return pushOn(router, std::move(location), std::move(extra));
            },
        .shareInvite = [s] { runDetached(shareInviteLinkDirect(*s)); },
        .showInviteSheet = [s] { showInviteShareSheet(*s); },
        .translate =
            [s](const QString& key) {
                return TranslationService::translate(s->settings().locale(), key);
            },
        .screenBuilt =
            [router](const QString& screen) { return router && router->hasScreen(screen); },
        .discoverAvailable = false,
    });
}

void registerNetworkScreens(ScreenRegistry& screens, AppState& state,
                            const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    const std::unique_ptr<AppRouter>* r = &router;
    screens.add(QStringLiteral("NetworkScreen"),
                QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/network/NetworkScreen.qml")),
                [s, r](const RoutePage::Contents& contents) -> QObject* {
                    QPointer<AppRouter> nav = r->get();
                    return new NetworkScreenController(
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
                                    return TranslationService::translate(s->settings().locale(),
                                                                         key);
                                },
                            .discoverAvailable = false,
                        },
                        makeMyNetworkController(*s, nav),
                        contents.args.value(QStringLiteral("initialTab")).toInt());
                });
    screens.add(
        QStringLiteral("SearchPeerScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/network/SearchPeerScreen.qml")),
        [s, r](const RoutePage::Contents&) -> QObject* {
            QPointer<AppRouter> nav = r->get();
            ApiService* api = &s->api();
            return new SearchPeerController(SearchPeerController::Deps{
                .search = [api](QString query) { return api->searchPeers(std::move(query)); },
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
                        if (nav)
                            nav->pop(result);
                    },
                .snackBars = s->snackBars(),
                .translate =
                    [s](const QString& key) {
                        return TranslationService::translate(s->settings().locale(), key);
                    },
            });
        });
    screens.add(
        QStringLiteral("PeerBookListScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/network/peer_library/PeerBookListScreen.qml")),
        [s, r](const RoutePage::Contents& contents) -> QObject* {
            return makePeerLibraryController(*s, contents.args, [r] {
                if (QPointer<AppRouter> nav = r->get())
                    nav->pop();
            });
        });
    screens.add(
        QStringLiteral("PeerDetailScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/network/peer_details/PeerDetailScreen.qml")),
        [s, r](const RoutePage::Contents& contents) -> QObject* {
            const QVariant relation = contents.args.value(QStringLiteral("relation"));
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
                            if (nav)
                                nav->pop(result);
                        },
                },
                // Checked above; a relation has no empty value for QVariant::value to make.
                *static_cast<const LibraryRelation*>(relation.constData()));
        });
}

} // namespace vellumora
