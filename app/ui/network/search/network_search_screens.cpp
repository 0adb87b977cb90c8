/*
 * Registers the factory that builds a search controller for its screen and wires it to the
 * application's services. The controller gets callbacks instead of the services themselves: peers,
 * catalogues and book requests go to the API, texts to the translations.
 */
#include "ui/network/search/network_search_screens.h"

#include "platform/timer_scheduler.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/translation_service.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/state/app_state.h"
#include "ui/network/search/network_search_controller.h"

namespace vellumora {

void registerNetworkSearchScreens(ScreenRegistry& screens, AppState& state)
{
    // The factory and the translate callback keep this plain pointer, so the state must outlive
    // both.
    AppState* s = &state;
    screens.add(QStringLiteral("NetworkSearchScreen"),
                QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/network/search/NetworkSearchScreen.qml")),
                [s](const RoutePage::Contents&) -> QObject* {
                    ApiService* api = &s->api();
                    // Made without a parent, so the factory's caller takes it over. queryInCore is
                    // fixed at this moment, while translate reads the locale at each call and so
                    // follows a language change.
                    return new NetworkSearchController(NetworkSearchController::Deps{
                        .peers = [api] { return api->getPeers(); },
                        .books =
                            [api](QString url, QString query, std::function<void()> received) {
                                return api->getPeerBooksByUrl(url, query, std::move(received));
                            },
                        .requestBook =
                            [api](std::int64_t peerId, QString isbn, QString title) {
                                return api->requestBook(peerId, isbn, title);
                            },
                        .snackBars = s->snackBars(),
                        .timers = TimerScheduler::system(),
                        .translate =
                            [s](const QString& key) {
                                return TranslationService::translate(s->settings().locale(), key);
                            },
                        .queryInCore = api->useFfi(),
                    });
                });
}

} // namespace vellumora
