#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vellumora {

class DnsSdBackend;
class HostResolver;
class NetworkInfo;

// An installation found on the local network. Everything in it came from the network: an address is
// only a hint until a later step has checked the peer's key.
struct DiscoveredPeer
{
    QString name;
    QString host;
    qint64 port = 8000;
    QList<QString> addresses;
    std::optional<QString> libraryId;
    std::optional<QString> deviceName;
    std::optional<QString> ed25519PublicKey;
    std::optional<QString> x25519PublicKey;
    QDateTime discoveredAt;

    // Keys in the order other installations and screens expect; absent values are null.
    QJsonObject toJson() const;
};

// The installation's one announcement and one discovery on the local network (service type
// "_vellumora._tcp"). Process-wide: every member is static.
class MdnsService
{
public:
    static constexpr const char* kServiceType = "_vellumora._tcp";

    // True when the announcement runs; false after a failure, which is logged.
    static QCoro::Task<bool> startAnnouncing(QString libraryName, qint64 port,
                                             std::optional<QString> libraryUuid,
                                             std::optional<QString> ed25519PublicKey = {},
                                             std::optional<QString> x25519PublicKey = {});
    // Clears the peer map and starts browsing; false after a failure, which is logged.
    static QCoro::Task<bool> startDiscovery();
    // Never fails; the peer map stays.
    static QCoro::Task<void> stopDiscovery();
    // Stops both and clears the peer map; never fails.
    static QCoro::Task<void> stop();

    static bool isAnnouncing();
    // Drops stale entries, then returns a copy of the peer map's values in insertion order.
    static QList<DiscoveredPeer> peers();
    // This machine's address for other installations on the LAN, or none; never fails.
    static std::optional<QString> getValidLanIp();

    // False in builds without a discovery daemon client; callers log and go on.
    static bool isAvailable();

    // The platform seams, replaceable by tests (nullptr puts the platform's own back). Replacing
    // the backend drops the running announcement and discovery without stopping them.
    static void setBackend(std::unique_ptr<DnsSdBackend> backend);
    static void setNetworkInfo(std::unique_ptr<NetworkInfo> networkInfo);
    static void setHostResolver(std::unique_ptr<HostResolver> resolver);
    // The local time used for found entries and their expiry.
    static void setClock(std::function<QDateTime()> clock);
    // Back to idle with the platform's seams: no handles, empty map, nothing own.
    static void resetForTests();
};

} // namespace vellumora
