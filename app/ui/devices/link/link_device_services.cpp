/*
 * Builds the table of callbacks through which LinkDeviceController reaches the API client, the
 * local core, the library UUID and the system's network details. Library config and code
 * generation go through the caller's ApiService; the other API entries are static functions that
 * need no instance. Building the table sends no request: each callback does its work when the
 * controller calls it.
 */
#include "ui/devices/link/link_device_services.h"

#include "platform/connectivity/system_network_info.h"
#include "platform/device_info.h"
#include "providers/devices/pairing_offer_state.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"

namespace vellumora {

namespace {

QCoro::Task<QString> linkedLibraryUuid()
{
    // Held in the coroutine frame, so the service is still there when the awaited call resumes.
    AuthService auth;
    co_return co_await auth.getOrCreateLibraryUuid();
}

// The UUID comes by value because the coroutine may suspend: a reference could outlive the
// caller's string.
QCoro::Task<void> storeLinkedLibraryUuid(QString uuid)
{
    AuthService auth;
    co_await auth.setLibraryUuid(std::move(uuid));
}

// The pairings live in the core; its local API serves them in either mode. The client and the
// request are named first: GCC 12 hands an awaited call's temporaries over empty.
QCoro::Task<void> confirmCopyPairing(int id)
{
    const HttpClient local = ApiService::localServerClient();
    // For id 7 this is a POST to /api/devices/7/confirm with an empty JSON object as its body.
    HttpRequest request =
        HttpRequest::make("POST", QStringLiteral("/api/devices/%1/confirm").arg(id),
                          nlohmann::ordered_json::object());
    co_await local.send(std::move(request));
}

QCoro::Task<void> removeCopyPairing(int id)
{
    const HttpClient local = ApiService::localServerClient();
    // The same path without "/confirm": id 7 gives DELETE /api/devices/7.
    HttpRequest request = HttpRequest::make("DELETE", QStringLiteral("/api/devices/%1").arg(id));
    co_await local.send(std::move(request));
}

} // namespace

LinkDeviceController::Deps linkDeviceDeps(ApiService& api, SnackBarHost& snackBars,
                                          std::function<QString(const QString&)> translate,
                                          std::function<void()> close)
{
    // The two lambdas that need the client copy this pointer, not the service, so the returned
    // Deps own nothing of it.
    ApiService* client = &api;
    return LinkDeviceController::Deps{
        .snackBars = snackBars,
        .timers = &TimerScheduler::system(),
        .libraryConfig = [client] { return client->getLibraryConfig(); },
        .listenerPort = ApiService::runningPeerListenerPort,
        .httpPort = [] { return ApiService::httpPort(); },
        .interfaces = [] { return SystemNetworkInfo().interfaces(); },
        .deviceName = [] { return DeviceInfo::system().hostName(); },
        .libraryUuid = linkedLibraryUuid,
        .setLibraryUuid = storeLinkedLibraryUuid,
        .generateCode =
            [client](QString address, QString secret, QString uuid) {
                return client->generatePairingCode(std::move(address), std::move(secret),
                                                   std::move(uuid));
            },
        .offerGuessed = [](QString code) { return pairingOfferGuessed(code.toStdString()); },
        .copyPairings = ApiService::libraryCopyPairings,
        .pair = ApiService::sendPairingCode,
        .confirmPairing = confirmCopyPairing,
        .removePairing = removeCopyPairing,
        .fetchCopy = ApiService::fetchLibraryCopy,
        .commitCopy = ApiService::commitLibraryCopy,
        .discardCopy = ApiService::discardLibraryCopy,
        .heldLibraryUuid = ApiService::heldLibraryUuid,
        .translate = std::move(translate),
        .close = std::move(close),
    };
}

} // namespace vellumora
