#include "platform/discovery/system_peer_network.h"

#include "services/peers/mdns_service.h"

#include <QNetworkInterface>

namespace vellumora {

namespace {

std::unique_ptr<PeerNetwork>& peerNetworkSlot()
{
    static std::unique_ptr<PeerNetwork> instance;
    return instance;
}

} // namespace

PeerNetwork& PeerNetwork::instance()
{
    auto& current = peerNetworkSlot();
    if (!current)
        current = std::make_unique<SystemPeerNetwork>();
    return *current;
}

void PeerNetwork::replaceInstanceForTests(std::unique_ptr<PeerNetwork> replacement)
{
    peerNetworkSlot() = std::move(replacement);
}

QCoro::Task<std::optional<QString>> SystemPeerNetwork::wifiIpv4()
{
    co_return info_.wifiIp();
}

std::optional<QString> SystemPeerNetwork::discoveryLanIp()
{
    return MdnsService::getValidLanIp();
}

QCoro::Task<QStringList> SystemPeerNetwork::connectionKinds()
{
    QStringList kinds;
    if (info_.wifiIp())
        kinds.append(QStringLiteral("wifi"));
    for (const auto& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const bool wired = i.type() == QNetworkInterface::Ethernet ||
                           i.name().startsWith(QLatin1String("en")) ||
                           i.name().startsWith(QLatin1String("eth"));
        const QString kind = wired ? QStringLiteral("ethernet") : QStringLiteral("other");
        if (!kinds.contains(kind))
            kinds.append(kind);
    }
    co_return kinds;
}

} // namespace vellumora
