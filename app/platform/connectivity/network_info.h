#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vellumora {

// One network interface with its addresses as texts, in the platform's order.
struct NetworkInterfaceAddresses
{
    QString name;
    QList<QString> addresses;
};

// What the platform tells about this machine's network: the Wi-Fi address and the interfaces.
// Either may throw when the platform cannot answer.
class NetworkInfo
{
public:
    virtual ~NetworkInfo() = default;

    // The IPv4 address of the Wi-Fi interface, or none.
    virtual std::optional<QString> wifiIp() = 0;
    // The interfaces that are up, without loopback interfaces and without link-local addresses
    // (both address families).
    virtual QList<NetworkInterfaceAddresses> interfaces() = 0;
    // The machine's host name as the platform reports it (may be empty).
    virtual QString hostName() = 0;
};

} // namespace vellumora
