/*
 * Reads the network interfaces and host name anew from Qt on each call, keeping no state. Both
 * address queries pass through isUsable(), and the Wi-Fi query also through isWireless(). They
 * differ in what they drop: only interfaces() leaves out link-local addresses.
 */
#include "platform/connectivity/system_network_info.h"

#include <QFileInfo>
#include <QNetworkInterface>
#include <QSysInfo>

namespace vellumora {

namespace {

bool isUsable(const QNetworkInterface& interface)
{
    // IsUp means the interface is switched on, IsRunning that it has a working link; an unplugged
    // network card can be up without running.
    const auto flags = interface.flags();
    return flags.testFlag(QNetworkInterface::IsUp) &&
           flags.testFlag(QNetworkInterface::IsRunning) &&
           !flags.testFlag(QNetworkInterface::IsLoopBack);
}

// Linux reports most wireless interfaces as Ethernet; its wireless ones have a "wireless" folder.
bool isWireless(const QNetworkInterface& interface)
{
    return interface.type() == QNetworkInterface::Wifi ||
           interface.type() == QNetworkInterface::Ieee80211 ||
           QFileInfo::exists("/sys/class/net/" + interface.name() + "/wireless");
}

} // namespace

std::optional<QString> SystemNetworkInfo::wifiIp()
{
    for (const auto& interface : QNetworkInterface::allInterfaces()) {
        // An interface without an IPv4 address does not end the search; the next wireless one is
        // tried.
        if (!isUsable(interface) || !isWireless(interface))
            continue;
        for (const auto& entry : interface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip().toString();
    }
    return std::nullopt;
}

QList<NetworkInterfaceAddresses> SystemNetworkInfo::interfaces()
{
    QList<NetworkInterfaceAddresses> result;
    for (const auto& interface : QNetworkInterface::allInterfaces()) {
        if (!isUsable(interface))
            continue;
        NetworkInterfaceAddresses item{interface.name(), {}};
        for (const auto& entry : interface.addressEntries()) {
            const auto ip = entry.ip();
            if (ip.isLinkLocal() || ip.isLoopback())
                continue;
            // Scoped IPv6 texts carry the interface ("%eth0"), which means nothing elsewhere.
            auto plain = ip;
            plain.setScopeId({});
            item.addresses.append(plain.toString());
        }
        // Added even when all its addresses were filtered out, so callers can meet an empty
        // address list.
        result.append(std::move(item));
    }
    return result;
}

QString SystemNetworkInfo::hostName()
{
    return QSysInfo::machineHostName();
}

} // namespace vellumora
