/*
 * Tells whether and how the computer is online, from Qt's network information and behind one
 * process-wide object. Each query goes through backend(), which loads a Qt backend when none is
 * loaded yet and subscribes to its changes. The kinds given by a query and by a change report both
 * come from kindsOf(), so the same state is named alike.
 */
#include "platform/connectivity/network_connectivity.h"

namespace vellumora {

namespace {

std::unique_ptr<Connectivity>& slot()
{
    static std::unique_ptr<Connectivity> instance;
    return instance;
}

} // namespace

QCoro::Task<QList<ConnectionKind>> Connectivity::connectionKinds()
{
    // Rests on the virtual hasNetwork(), so a subclass that overrides just that one still answers
    // matching kinds.
    const bool online = co_await hasNetwork();
    co_return QList<ConnectionKind>{online ? ConnectionKind::unknown : ConnectionKind::none};
}

Connectivity& Connectivity::instance()
{
    auto& current = slot();
    // Also true after replaceInstanceForTests(nullptr), which is how the platform adapter comes
    // back.
    if (!current)
        current = std::make_unique<NetworkConnectivity>();
    return *current;
}

void Connectivity::replaceInstanceForTests(std::unique_ptr<Connectivity> replacement)
{
    // Destroys the instance held before, so a reference taken from instance() earlier must not be
    // used afterwards.
    slot() = std::move(replacement);
}

NetworkConnectivity::NetworkConnectivity() = default;

QNetworkInformation* NetworkConnectivity::backend()
{
    using Feature = QNetworkInformation::Feature;
    // A backend that also names the medium (NetworkManager's) first; one that knows only whether
    // there is a network otherwise.
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(Feature::Reachability |
                                                    Feature::TransportMedium) &&
        !QNetworkInformation::loadBackendByFeatures(Feature::Reachability))
        return nullptr;
    QNetworkInformation* info = QNetworkInformation::instance();
    // Change reports therefore begin with the first query that finds a backend, not with
    // construction.
    watch(info);
    return info;
}

void NetworkConnectivity::watch(QNetworkInformation* info)
{
    // Queries come here repeatedly; without the flag each would connect again and one change would
    // be reported several times.
    if (watching_ || !info)
        return;
    watching_ = true;
    const auto report = [this, info] {
        emit connectionKindsChanged(kindsOf(info->reachability(), info->transportMedium()));
    };
    connect(info, &QNetworkInformation::reachabilityChanged, this, report);
    connect(info, &QNetworkInformation::transportMediumChanged, this, report);
}

QCoro::Task<bool> NetworkConnectivity::hasNetwork()
{
    const QNetworkInformation* info = backend();
    if (!info)
        co_return true;
    // Reachability that is unknown or limited to the local network still counts as a network.
    co_return info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

QCoro::Task<QList<ConnectionKind>> NetworkConnectivity::connectionKinds()
{
    const QNetworkInformation* info = backend();
    // Matches hasNetwork(), which answers true without a backend.
    if (!info)
        co_return QList<ConnectionKind>{ConnectionKind::unknown};
    co_return kindsOf(info->reachability(), info->transportMedium());
}

QList<ConnectionKind> NetworkConnectivity::kindsOf(QNetworkInformation::Reachability reachability,
                                                   QNetworkInformation::TransportMedium medium)
{
    using Medium = QNetworkInformation::TransportMedium;
    // Tested before the medium, which does not matter once offline: Disconnected with WiFi gives
    // [none], Online with WiFi gives [wifi].
    if (reachability == QNetworkInformation::Reachability::Disconnected)
        return {ConnectionKind::none};
    switch (medium) {
    case Medium::WiFi:
        return {ConnectionKind::wifi};
    case Medium::Ethernet:
        return {ConnectionKind::ethernet};
    case Medium::Cellular:
        return {ConnectionKind::mobile};
    case Medium::Bluetooth:
        return {ConnectionKind::bluetooth};
    case Medium::Unknown:
        break;
    }
    return {ConnectionKind::unknown};
}

} // namespace vellumora
