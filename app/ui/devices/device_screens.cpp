/*
 * Registers the device pages with the screen registry, each as a name, a QML address and a factory
 * that builds the page's controller. The factories run later, when a page is opened, and hand each
 * controller what it needs from the shared state, mostly as callbacks, so that the controllers do
 * not reach for services themselves. Navigation goes through a guarded router pointer taken when
 * the factory runs. The small coroutines at the top adapt service and native calls to the
 * signatures those callbacks expect.
 */
#include "ui/devices/device_screens.h"

#include "platform/device_info.h"
#include "platform/timer_scheduler.h"
#include "providers/devices/operation_log_provider.h"
#include "providers/hub_directory_provider.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "services/peers/mdns_service.h"
#include "services/translation_service.h"
#include "src/native/api/core_devices.h"
#include "src/native/api/core_system.h"
#include "ui/devices/link/link_device_controller.h"
#include "ui/devices/link/link_device_services.h"
#include "ui/devices/operation_log/operation_log_controller.h"
#include "ui/devices/pairing/device_pairing_controller.h"
#include "ui/devices/recovery/identity_recovery_controller.h"
#include "ui/devices/sync_review/sync_review_controller.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/state/app_state.h"
#include "utils/async/detached.h"

#include <QClipboard>
#include <QCoro/QCoroTimer>
#include <QGuiApplication>

namespace vellumora {

namespace {

QCoro::Task<QString> pairingLibraryUuid()
{
    // Lives in the coroutine's frame, so it outlasts the wait for its own call.
    AuthService auth;
    co_return co_await auth.getOrCreateLibraryUuid();
}

QCoro::Task<void> waitFor(std::chrono::milliseconds delay)
{
    co_await QCoro::sleepFor(delay);
}

// The uuid is taken by value: the coroutine may still be suspended after the caller's string is
// gone. The converted temporary lasts until the awaited call ends.
QCoro::Task<void> loadIdentityOf(QString uuid)
{
    co_await native::initIdentityFfi(uuid.toStdString());
}

QCoro::Task<void> regenerateIdentityOf(QString uuid)
{
    co_await native::confirmRegenerateIdentityFfi(uuid.toStdString());
}

// The application's API client lives as long as its state.
QCoro::Task<std::pair<int, nlohmann::ordered_json>> peersOf(ApiService* api)
{
    const ApiResponse reply = co_await api->getPeers();
    // A reply without a status becomes 0, which no HTTP status uses, so the receiver can tell it
    // from a refusal by the server.
    co_return std::pair<int, nlohmann::ordered_json>{reply.statusCode.value_or(0), reply.data};
}

} // namespace

void registerDeviceScreens(ScreenRegistry& screens, AppState& state,
                           const std::unique_ptr<AppRouter>& router)
{
    // The factories outlive this call, so they capture plain pointers to the state and to the
    // caller's unique_ptr. Both must stay in place for as long as a screen can be opened; copying
    // the router pointer here would capture it before the router exists.
    AppState* s = &state;
    const std::unique_ptr<AppRouter>* r = &router;
    // The locale is read at each call, so texts fetched after a change of language come in the new
    // one.
    auto translate = [s](const QString& key) {
        return TranslationService::translate(s->settings().locale(), key);
    };
    screens.add(
        QStringLiteral("DevicePairingScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/devices/pairing/DevicePairingScreen.qml")),
        [s, r, translate](const RoutePage::Contents&) -> QObject* {
            // Read at opening time, when the router has been made. The QPointer turns null if the
            // router goes first, and the navigation callbacks then do nothing.
            QPointer<AppRouter> nav = r->get();
            return new DevicePairingController(DevicePairingController::Deps{
                .provider = s->deviceSync(),
                .settings = s->settings(),
                .snackBars = s->snackBars(),
                .timers = TimerScheduler::system(),
                .device = DeviceInfo::system(),
                .libraryUuid = pairingLibraryUuid,
                .sendPairingCode = ApiService::sendPairingCode,
                .startDiscovery = [] { return MdnsService::startDiscovery(); },
                .discovered = [] { return MdnsService::peers(); },
                .isAnnouncing = [] { return MdnsService::isAnnouncing(); },
                .wait = waitFor,
                .now = [] { return QDateTime::currentDateTimeUtc(); },
                .go =
                    [nav](QString location) {
                        // go() is a coroutine and the callback returns nothing, so it is left to
                        // run on its own; open() in the next callback is called directly.
                        if (nav)
                            runDetached(nav->go(std::move(location)));
                    },
                .push =
                    [nav](QString location) {
                        if (nav)
                            nav->open(location);
                    },
                .copy = [](QString text) { QGuiApplication::clipboard()->setText(text); },
                .translate = translate,
            });
        });
    screens.add(
        QStringLiteral("SyncReviewScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/devices/sync_review/SyncReviewScreen.qml")),
        [s, translate](const RoutePage::Contents&) -> QObject* {
            auto* controller = new SyncReviewController(s->deviceSync(), s->snackBars(), translate);
            // The form of a counted text depends on both number and language, so this goes through
            // plural() and not through translate.
            controller->setCounted([s](const QString& key, qint64 count) {
                return TranslationService::plural(s->settings().locale(), key, count);
            });
            controller->setLocale([s] { return s->settings().locale(); });
            return controller;
        });
    screens.add(
        QStringLiteral("IdentityRecoveryDialog"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/devices/recovery/IdentityRecoveryDialog.qml")),
        [s, r, translate](const RoutePage::Contents& contents) -> QObject* {
            // As on the pairing page, the router is looked up only now and may vanish while the
            // dialog is still open.
            QPointer<AppRouter> nav = r->get();
            ApiService* api = &s->api();
            return new IdentityRecoveryController(IdentityRecoveryController::Deps{
                .libraryUuid = contents.args.value(QStringLiteral("libraryUuid")).toString(),
                .initIdentity = loadIdentityOf,
                .regenerate = regenerateIdentityOf,
                .linkedDevices = [] { return native::deviceListLinked(); },
                .peers = [api] { return peersOf(api); },
                .publishKeys =
                    [s] {
                        // Asks for the directory only if it already exists, so recovering an
                        // identity does not create one. Without a registration there is nothing to
                        // publish under, and the step is skipped.
                        HubDirectoryProvider* hub = s->existingHubDirectory();
                        if (hub && hub->isRegistered())
                            runDetached(hub->ensureKeysPublished(s->settings().libraryName()));
                    },
                .translate = translate,
                .close =
                    [nav](bool value) {
                        // The value is handed to pop() as the dialog's result.
                        if (nav)
                            nav->pop(value);
                    },
                .go =
                    [nav](QString location) {
                        if (nav)
                            runDetached(nav->go(std::move(location)));
                    },
            });
        });
    screens.add(QStringLiteral("LinkDeviceScreen"),
                QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/devices/link/LinkDeviceScreen.qml")),
                [s, r, translate](const RoutePage::Contents&) -> QObject* {
                    QPointer<AppRouter> nav = r->get();
                    auto deps = linkDeviceDeps(s->api(), s->snackBars(), translate, [nav] {
                        if (!nav)
                            return;
                        // Goes back to the page beneath if there is one; when this page was opened
                        // as the first, there is nothing to pop and the profile page takes its
                        // place.
                        if (nav->canPop())
                            nav->pop();
                        else
                            runDetached(nav->go(QStringLiteral("/profile")));
                    });
                    // Set after linkDeviceDeps(), which is not given it; the controller falls back
                    // to the bare key and number when it is empty.
                    deps.counted = [s](const QString& key, qint64 count) {
                        return TranslationService::plural(s->settings().locale(), key, count);
                    };
                    return new LinkDeviceController(std::move(deps));
                });
    screens.add(
        QStringLiteral("OperationLogScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/devices/operation_log/OperationLogScreen.qml")),
        [s, translate](const RoutePage::Contents&) -> QObject* {
            auto* controller =
                new OperationLogController(s->operationLog(), TimerScheduler::system(), translate);
            // Passed as a function and not as a value, so the controller can ask for the current
            // locale whenever it needs it.
            controller->setLocale([s] { return s->settings().locale(); });
            return controller;
        });
}

} // namespace vellumora
