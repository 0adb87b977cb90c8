#pragma once

#include "platform/discovery/peer_network.h"

namespace vellumora::testing {

// This machine's own address, as the network seam gives it: a loopback address where the
// libraries of the tests listen (127.0.0.1 unless told).
class OwnAddress : public PeerNetwork
{
public:
    explicit OwnAddress(QString address = QStringLiteral("127.0.0.1"))
        : address_(std::move(address))
    {
    }
    QCoro::Task<std::optional<QString>> wifiIpv4() override
    {
        std::optional<QString> ip = address_;
        co_return ip;
    }
    QCoro::Task<QStringList> connectionKinds() override { co_return QStringList{"wifi"}; }
    std::optional<QString> discoveryLanIp() override { return std::nullopt; }

private:
    QString address_;
};

} // namespace vellumora::testing
