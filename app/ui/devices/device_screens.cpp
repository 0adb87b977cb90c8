#include "ui/devices/device_screens.h"

#include "platform/device_info.h"
#include "platform/timer_scheduler.h"
#include "providers/theme_provider.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/ffi_service.h"
#include "services/mdns_service.h"
#include "services/translation_service.h"
#include "src/native/api/core_devices.h"
#include "ui/devices/device_pairing_controller.h"
#include "ui/devices/sync_review_controller.h"
#include "ui/frame/app_router.h"
#include "ui/frame/app_state.h"
#include "utils/detached.h"

#include <QClipboard>
#include <QCoro/QCoroTimer>
#include <QGuiApplication>

namespace vellumora {

namespace {

QCoro::Task<QString> pairingLibraryUuid()
{
    AuthService auth;
    co_return co_await auth.getOrCreateLibraryUuid();
}

QCoro::Task<void> waitFor(std::chrono::milliseconds delay)
{
    co_await QCoro::sleepFor(delay);
}

} // namespace

void registerDeviceScreens(ScreenRegistry& screens, AppState& state,
                           const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    const std::unique_ptr<AppRouter>* r = &router;
    auto translate = [s](const QString& key) {
        return TranslationService::translate(s->settings().locale(), key);
    };
    screens.add(QStringLiteral("DevicePairingScreen"),
                QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/devices/DevicePairingScreen.qml")),
                [s, r, translate](const RoutePage::Contents&) -> QObject* {
                    QPointer<AppRouter> nav = r->get();
                    return new DevicePairingController(DevicePairingController::Deps{
                        .provider = s->deviceSync(),
                        .settings = s->settings(),
                        .snackBars = s->snackBars(),
                        .timers = TimerScheduler::system(),
                        .device = DeviceInfo::system(),
                        .libraryUuid = pairingLibraryUuid,
                        .publicKeys = [] { return FfiService::instance().getPublicKeys(); },
                        .sendPairingCode = ApiService::sendPairingCode,
                        .registerLinked = native::deviceRegisterLinked,
                        .startDiscovery = [] { return MdnsService::startDiscovery(); },
                        .discovered = [] { return MdnsService::peers(); },
                        .isAnnouncing = [] { return MdnsService::isAnnouncing(); },
                        .wait = waitFor,
                        .now = [] { return QDateTime::currentDateTimeUtc(); },
                        .go =
                            [nav](QString location) {
                                if (nav)
                                    runDetached(nav->go(std::move(location)));
                            },
                        .copy = [](QString text) { QGuiApplication::clipboard()->setText(text); },
                        .translate = translate,
                    });
                });
    screens.add(QStringLiteral("SyncReviewScreen"),
                QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/devices/SyncReviewScreen.qml")),
                [s, translate](const RoutePage::Contents&) -> QObject* {
                    return new SyncReviewController(s->deviceSync(), s->snackBars(), translate);
                });
}

} // namespace vellumora
