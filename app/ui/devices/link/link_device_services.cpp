#include "ui/devices/link/link_device_services.h"

#include "platform/connectivity/system_network_info.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "src/native/api/core_system.h"

#include <QDebug>

namespace vellumora {

namespace {

QCoro::Task<QString> linkedLibraryUuid()
{
    AuthService auth;
    co_return co_await auth.getOrCreateLibraryUuid();
}

QCoro::Task<void> storeLinkedLibraryUuid(QString uuid)
{
    AuthService auth;
    co_await auth.setLibraryUuid(std::move(uuid));
}

// Secret keys never travel: the copy makes its own under the library UUID it took over.
QCoro::Task<void> makeLinkedIdentity(QString uuid)
{
    const std::string libraryUuid = uuid.toStdString();
    co_await native::initIdentityFfi(libraryUuid);
}

// The source of a copy is no saved peer here, so this sync is a try whose answer is only logged.
QCoro::Task<void> syncLinkSource(ApiService* api, QString hostAndPort)
{
    const ApiResponse reply = co_await api->syncPeer(std::move(hostAndPort));
    qDebug().noquote() << QStringLiteral("Link device: sync with the source answered %1")
                              .arg(reply.statusCode.value_or(0));
}

} // namespace

LinkDeviceController::Deps linkDeviceDeps(ApiService& api, SnackBarHost& snackBars,
                                          std::function<QString(const QString&)> translate,
                                          std::function<void()> close)
{
    ApiService* client = &api;
    return LinkDeviceController::Deps{
        .snackBars = snackBars,
        .libraryConfig = [client] { return client->getLibraryConfig(); },
        .listenerPort = [client] { return client->startPeerListener(0); },
        .httpPort = [] { return ApiService::httpPort(); },
        .interfaces = [] { return SystemNetworkInfo().interfaces(); },
        .libraryUuid = linkedLibraryUuid,
        .setLibraryUuid = storeLinkedLibraryUuid,
        .makeIdentity = makeLinkedIdentity,
        .generateCode =
            [client](QString address, QString secret, QString uuid) {
                return client->generatePairingCode(std::move(address), std::move(secret),
                                                   std::move(uuid));
            },
        .verify = ApiService::verifyRemotePairingCode,
        .importFrom =
            [client](QString host, QString token) {
                return client->importFromPeer(std::move(host), std::move(token));
            },
        .syncPeer = [client](QString host) { return syncLinkSource(client, std::move(host)); },
        .translate = std::move(translate),
        .close = std::move(close),
    };
}

} // namespace vellumora
