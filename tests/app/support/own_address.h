#pragma once

#include "platform/discovery/peer_network.h"

namespace vellumora::testing {

// This machine's own address, as the network seam gives it: loopback, where the libraries of the
// tests listen.
class OwnAddress : public PeerNetwork
{
public:
    QCoro::Task<std::optional<QString>> wifiIpv4() override
    {
        std::optional<QString> ip = QStringLiteral("127.0.0.1");
        co_return ip;
    }
    QCoro::Task<QStringList> connectionKinds() override { co_return QStringList{"wifi"}; }
    std::optional<QString> discoveryLanIp() override { return std::nullopt; }
};

} // namespace vellumora::testing
