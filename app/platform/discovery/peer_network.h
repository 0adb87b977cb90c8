#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vellumora {

// What the peer features need to know about this machine's network: its Wi-Fi address, the
// address local-network discovery counts as its own, and the kinds of connection it has. One
// process-wide instance, made on first use; tests put a fake in its place.
class PeerNetwork
{
public:
    virtual ~PeerNetwork() = default;

    // The Wi-Fi IPv4 address, or none. May throw when the platform cannot tell.
    virtual QCoro::Task<std::optional<QString>> wifiIpv4() = 0;
    // The address discovery counts as this machine's (MdnsService::getValidLanIp). Never raises.
    virtual std::optional<QString> discoveryLanIp() = 0;
    // The current connection kinds: "wifi", "ethernet", "other" (empty: none). May throw.
    virtual QCoro::Task<QStringList> connectionKinds() = 0;

    static PeerNetwork& instance();
    // nullptr puts the platform adapter back.
    static void replaceInstanceForTests(std::unique_ptr<PeerNetwork> replacement);
};

} // namespace vellumora
