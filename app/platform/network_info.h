#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vellumora {

// What the platform tells about this machine's network: its Wi-Fi (or wired LAN) IPv4 address
// and the kinds of connection it has. One process-wide instance, made on first use; tests put a
// fake in its place.
class NetworkInfo
{
public:
    virtual ~NetworkInfo() = default;

    // The address of the wireless interface (a wired one when there is no wireless one); none
    // when there is neither. May throw when the platform cannot tell.
    virtual QCoro::Task<std::optional<QString>> wifiIpv4() = 0;
    // The current connection kinds: "wifi", "ethernet", "mobile", "other" (empty: none). May
    // throw when the platform cannot tell.
    virtual QCoro::Task<QStringList> connectionKinds() = 0;
    // The address local-network discovery counts as this machine's (MdnsService::getValidLanIp),
    // for when there is no Wi-Fi address. Never raises.
    virtual std::optional<QString> discoveryLanIp();

    static NetworkInfo& instance();
    // nullptr puts the platform adapter back.
    static void replaceInstanceForTests(std::unique_ptr<NetworkInfo> replacement);
};

} // namespace vellumora
