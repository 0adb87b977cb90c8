/*
 * Answers which IPv4 address and which kinds of connection the machine has, reading Qt's interface
 * list afresh on each query. The predicates sort an interface by flags, type and name, and both
 * queries combine them with an address lookup. The process-wide instance lives in one slot, filled
 * on first use and replaceable by tests.
 */
#include "platform/system_network_info.h"

#include "services/mdns_service.h"

#include <QNetworkInterface>

namespace vellumora {

namespace {

std::unique_ptr<NetworkInfo>& slot()
{
    static std::unique_ptr<NetworkInfo> instance;
    return instance;
}

bool usable(const QNetworkInterface& i)
{
    const auto flags = i.flags();
    return flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning) &&
           !flags.testFlag(QNetworkInterface::IsLoopBack);
}

bool wireless(const QNetworkInterface& i)
{
    return i.type() == QNetworkInterface::Wifi || i.name().startsWith(QLatin1String("wl"));
}

// An "en" name matches whatever the type is, so a Wi-Fi interface called en0 passes too; both
// callers therefore try wireless() first.
bool wired(const QNetworkInterface& i)
{
    return i.type() == QNetworkInterface::Ethernet || i.name().startsWith(QLatin1String("en")) ||
           i.name().startsWith(QLatin1String("eth"));
}

std::optional<QString> ipv4Of(const QNetworkInterface& i)
{
    for (const auto& entry : i.addressEntries()) {
        const auto ip = entry.ip();
        if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback())
            return ip.toString();
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> NetworkInfo::discoveryLanIp()
{
    return MdnsService::getValidLanIp();
}

NetworkInfo& NetworkInfo::instance()
{
    auto& current = slot();
    if (!current)
        current = std::make_unique<SystemNetworkInfo>();
    return *current;
}

// The previous instance is destroyed here, so references taken from instance() before must not be
// used again. After nullptr the next instance() call builds a SystemNetworkInfo.
void NetworkInfo::replaceInstanceForTests(std::unique_ptr<NetworkInfo> replacement)
{
    slot() = std::move(replacement);
}

QCoro::Task<std::optional<QString>> SystemNetworkInfo::wifiIpv4()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    // The predicate is the outer loop, so a wireless address wins over a wired one wherever the
    // two stand in the list.
    for (const auto& pick : {wireless, wired})
        for (const auto& i : interfaces)
            if (usable(i) && pick(i))
                if (auto ip = ipv4Of(i))
                    co_return ip;
    co_return std::nullopt;
}

QCoro::Task<QStringList> SystemNetworkInfo::connectionKinds()
{
    QStringList kinds;
    for (const auto& i : QNetworkInterface::allInterfaces()) {
        if (!usable(i) || !ipv4Of(i))
            continue;
        const QString kind = wireless(i)  ? QStringLiteral("wifi")
                             : wired(i)   ? QStringLiteral("ethernet")
                                          : QStringLiteral("other");
        if (!kinds.contains(kind))
            kinds.append(kind);
    }
    co_return kinds;
}

} // namespace vellumora
