/*
 * Builds the session and the controller of a peer library page from a route's loose argument map
 * and the application's shared objects. Each argument is converted on its own, and a missing one
 * becomes the type's default or no value. The session is made first because the controller takes
 * it over. The callbacks read the settings when they are called, so a change made while the page
 * is open takes effect.
 */
#include "ui/network/peer_library/peer_library_screens.h"

#include "platform/timer_scheduler.h"
#include "providers/network/peer_catalogue_memory.h"
#include "providers/theme_provider.h"
#include "services/hub/city_repository.h"
#include "services/preference_store.h"
#include "services/translation_service.h"
#include "ui/frame/state/app_state.h"
#include "ui/network/peer_library/peer_library_controller.h"

namespace vellumora {

namespace {

// Tells a missing value from an empty one: no "nodeId" gives no value, while an empty text stays a
// present, empty text.
std::optional<QString> optionalText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace

PeerLibraryController* makePeerLibraryController(AppState& state, const QVariantMap& args,
                                                 std::function<void()> back)
{
    // The callbacks below keep this pointer, so the state must outlive the controller and its
    // session.
    AppState* s = &state;
    PeerCatalogueSession::Args sessionArgs;
    // A missing or non-numeric id becomes 0.
    sessionArgs.peerId = args.value(QStringLiteral("id")).toLongLong();
    sessionArgs.name = args.value(QStringLiteral("name")).toString();
    sessionArgs.url = args.value(QStringLiteral("url")).toString();
    sessionArgs.hasRelayCredentials = args.value(QStringLiteral("hasRelayCredentials")).toBool();
    sessionArgs.nodeId = optionalText(args.value(QStringLiteral("nodeId")));
    // Made without a parent; the controller's constructor becomes its parent.
    auto* session = new PeerCatalogueSession(
        std::move(sessionArgs),
        PeerCatalogueSession::Deps{
            .api = s->api(),
            .prefs = s->prefs(),
            .timers = TimerScheduler::system(),
            .offlineCaching = [s] { return s->settings().peerOfflineCachingEnabled(); },
            .memory = &s->peerCatalogues(),
        });
    // Dependencies not named here stay empty, which selects the controller's fallbacks, such as
    // the local time for the clock.
    return new PeerLibraryController(
        PeerLibraryController::Deps{
            .api = s->api(),
            .settings = s->settings(),
            .snackBars = s->snackBars(),
            .cities = CityRepository::shared(),
            .directory = &s->hubDirectory(),
            .translate =
                [s](const QString& key) {
                    return TranslationService::translate(s->settings().locale(), key);
                },
            .back = std::move(back),
        },
        session,
        PeerLibraryController::Args{
            .caption = optionalText(args.value(QStringLiteral("caption"))).value_or(QString()),
            .initialSearch =
                optionalText(args.value(QStringLiteral("initialSearch"))).value_or(QString()),
        });
}

} // namespace vellumora
