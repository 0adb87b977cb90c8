#pragma once

#include "platform/connectivity/system_network_info.h"
#include "platform/discovery/peer_network.h"

namespace vellumora {

// PeerNetwork over the platform's network information and local-network discovery.
class SystemPeerNetwork : public PeerNetwork
{
public:
    QCoro::Task<std::optional<QString>> wifiIpv4() override;
    std::optional<QString> discoveryLanIp() override;
    QCoro::Task<QStringList> connectionKinds() override;

private:
    SystemNetworkInfo info_;
};

} // namespace vellumora
