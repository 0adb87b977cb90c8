/*
 * Announces this installation over DNS-SD and keeps a short-lived list of the others it finds. The
 * entry points share one process-wide MdnsState holding the platform seams, the two running
 * handles, the announced identity and the peer list. Browse events arrive in handleEvent(): a
 * found or resolved service is compared with our own identity, given an address by
 * resolveServiceHost() and stored by addPeer(), while a lost one is removed by name. The shared
 * state has no lock, so callers and backend callbacks must run on one thread.
 */
#include "services/peers/mdns_service.h"

#include "platform/connectivity/network_info.h"
#include "platform/connectivity/system_network_info.h"
#include "platform/discovery/avahi_dns_sd.h"
#include "platform/discovery/dns_sd.h"
#include "platform/discovery/host_resolver.h"
#include "platform/discovery/system_host_resolver.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/covers/discovery_txt.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHostAddress>
#include <QJsonArray>

#include <chrono>
#include <exception>

namespace vellumora {

namespace {

using namespace std::chrono_literals;

constexpr qsizetype kMaxPeers = 50;
constexpr qint64 kStaleAfterSeconds = 90;
constexpr qint64 kDefaultPort = 8000;
constexpr auto kHostnameLookupTimeout = 2s;

// An absent value becomes an explicit JSON null, so its key still appears in the object.
QJsonValue orNull(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QString orNullText(const std::optional<QString>& value)
{
    return value ? *value : "null";
}

QString quoted(const QString& text)
{
    return '"' + text + '"';
}

using vellumora::logging::log;

using ffi_policy::errorText;

// The seams start out null and are created on first use by the accessors below; an empty clock
// means system time. Members are destroyed in reverse order, so the two handles go before the
// backend that produced them.
struct MdnsState
{
    std::unique_ptr<DnsSdBackend> backend;
    std::unique_ptr<NetworkInfo> networkInfo;
    std::unique_ptr<HostResolver> resolver;
    std::function<QDateTime()> clock;

    std::unique_ptr<DnsSdRegistration> broadcast;
    std::unique_ptr<DnsSdBrowser> discovery;
    bool announcing = false;
    // Holds the cleaned name for logging. isOwnService() compares with the name in the broadcast
    // handle instead.
    std::optional<QString> ownServiceName;
    // The identity this installation announces: what tells its own announcement from another
    // library's on the same machine, which announces the same address.
    std::optional<QString> ownLibraryId;
    std::optional<QString> ownEd25519;
    // Insertion-ordered; at most 50 entries, so a list is the simplest map.
    QList<QPair<QString, DiscoveredPeer>> peers;
};

MdnsState& mdnsState()
{
    static MdnsState instance;
    return instance;
}

// The daemon client talks through socket notifiers and timers: it goes before the application's
// event dispatcher does.
void releaseBackendAtExit()
{
    auto& s = mdnsState();
    s.discovery.reset();
    s.broadcast.reset();
    s.backend.reset();
}

DnsSdBackend& backend()
{
    auto& s = mdnsState();
    if (!s.backend) {
        s.backend = std::make_unique<AvahiDnsSd>();
        // The static initializer runs once, so the exit routine is registered a single time even
        // when the backend is dropped and created again.
        static const bool registered = [] {
            qAddPostRoutine(releaseBackendAtExit);
            return true;
        }();
        Q_UNUSED(registered);
    }
    return *s.backend;
}

NetworkInfo& networkInfo()
{
    auto& s = mdnsState();
    if (!s.networkInfo)
        s.networkInfo = std::make_unique<SystemNetworkInfo>();
    return *s.networkInfo;
}

HostResolver& resolver()
{
    auto& s = mdnsState();
    if (!s.resolver)
        s.resolver = std::make_unique<SystemHostResolver>();
    return *s.resolver;
}

QDateTime mdnsNow()
{
    const auto& clock = mdnsState().clock;
    return clock ? clock() : QDateTime::currentDateTime();
}

// Text that does not parse as an IP address counts as not loopback.
bool isLoopbackText(const QString& address)
{
    QHostAddress parsed;
    return parsed.setAddress(address) && parsed.isLoopback();
}

// Ours is the announcement of this installation's identity: its signing key, else its library
// UUID, where both sides carry one (two devices of one library share the UUID, never the key).
// Only an announcement without either is taken for ours by the very name the daemon registered
// ours under. An address tells nothing: every library on this machine announces the same one.
bool isOwnService(const DnsSdService& service, const DiscoveryTxt& txt)
{
    const auto& s = mdnsState();
    if (!s.broadcast)
        return false;
    // Three outcomes: empty means that no identity could be compared, otherwise it holds the
    // verdict. The key decides first, so two devices with the same library UUID but different keys
    // are told apart and the other device is kept as a peer.
    std::optional<bool> same;
    if (s.ownEd25519 && txt.ed25519)
        same = txt.ed25519->compare(*s.ownEd25519, Qt::CaseInsensitive) == 0;
    else if (s.ownLibraryId && txt.libraryId)
        same = *txt.libraryId == *s.ownLibraryId;
    // A mismatch is final too: another library that happens to use our service name is not
    // filtered out by the name check below.
    if (same) {
        if (*same)
            log("🔇 mDNS: Skipping own service by identity: " + service.name);
        return *same;
    }
    if (service.name == s.broadcast->name()) {
        log("🔇 mDNS: Skipping own service by name (no identity): " + service.name);
        return true;
    }
    return false;
}

QCoro::Task<std::optional<QString>> resolveHostname(QString hostname)
{
    // "den" is looked up as "den.local"; a name that already ends in ".local" is left alone.
    const QString name = hostname.endsWith(".local") ? hostname : hostname + ".local";
    try {
        const auto addresses = co_await resolver().lookup(name, kHostnameLookupTimeout);
        for (const auto& address : addresses) {
            // The first IPv4 address that is neither loopback nor link-local wins, in the order
            // the resolver gave them. IPv6 results are passed over.
            if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback())
                continue;
            const auto text = address.toString();
            if (isLinkLocalAddress(text))
                continue;
            log("🔍 mDNS: Resolved " + name + " -> " + text);
            co_return text;
        }
        co_return std::nullopt;
    } catch (...) {
        log("⚠️ mDNS: Failed to resolve hostname " + quoted(hostname) + " - " +
            errorText(std::current_exception()));
        co_return std::nullopt;
    }
}

// Tries the cheap sources first: the advertised address, then the host the daemon resolved, and
// only then a network lookup that may take up to two seconds. The reference parameters must
// outlive the suspension; handleServiceFound() ensures this by keeping both objects in its own
// frame while it awaits.
QCoro::Task<std::optional<QString>> resolveServiceHost(const DnsSdService& service,
                                                       const DiscoveryTxt& txt)
{
    if (txt.ip && !isLinkLocalAddress(*txt.ip)) {
        log("📚 mDNS: Using IP from attributes: " + *txt.ip);
        co_return txt.ip;
    }
    if (service.host && !service.host->isEmpty() && !isLinkLocalAddress(*service.host)) {
        log("📚 mDNS: Using resolved host for " + quoted(service.name) + ": " + *service.host);
        co_return service.host;
    }
    if (txt.hostname) {
        log("📚 mDNS: Attempting hostname.local resolution for " + quoted(service.name) + " (" +
            *txt.hostname + ")");
        auto address = co_await resolveHostname(*txt.hostname);
        if (address)
            co_return address;
    }
    // An advertised address can only be link-local at this point, since a usable one has already
    // been returned above.
    if (txt.ip)
        log("⚠️ mDNS: Peer advertised link-local IP (" + *txt.ip + "), skipping");
    else
        log("⚠️ mDNS: No valid IP for " + quoted(service.name) +
            " after all resolution strategies");
    co_return std::nullopt;
}

void addPeer(const DnsSdService& service, const DiscoveryTxt& txt, const QString& host)
{
    const qint64 port = service.port < 1 ? kDefaultPort : service.port;
    DiscoveredPeer peer{cleanServiceName(service.name),
                        host,
                        port,
                        {host},
                        txt.libraryId,
                        txt.hostname,
                        txt.ed25519,
                        txt.x25519,
                        mdnsNow()};
    const QString key = host + ':' + QString::number(port);
    auto& peers = mdnsState().peers;
    // Peers are identified by host and port, not by name. A repeated announcement overwrites its
    // entry, which renews discoveredAt and keeps the position in the list; it never triggers an
    // eviction.
    for (auto& [existingKey, existing] : peers) {
        if (existingKey == key) {
            existing = std::move(peer);
            log("📚 mDNS: Discovered " + quoted(existing.name) + " at " + key);
            return;
        }
    }
    if (peers.size() >= kMaxPeers) {
        // The earliest time goes; of equal times, the later one in map order.
        qsizetype oldest = 0;
        // With times 5, 3, 3 the index moves from 0 to 1 and then, because of <=, to 2, so the
        // last entry is removed.
        for (qsizetype i = 1; i < peers.size(); ++i)
            if (peers[i].second.discoveredAt <= peers[oldest].second.discoveredAt)
                oldest = i;
        peers.removeAt(oldest);
        log("⚠️ mDNS: Peer limit (50) reached, evicted oldest entry");
    }
    // The log below reads the name back from the list because peer has been moved from.
    peers.append({key, std::move(peer)});
    log("📚 mDNS: Discovered " + quoted(peers.back().second.name) + " at " + key);
}

// The service is taken by value because resolving a host can suspend this coroutine long after the
// event that carried it is gone.
QCoro::Task<void> handleServiceFound(DnsSdService service)
{
    const auto txt = DiscoveryTxt::read(service);
    if (isOwnService(service, txt))
        co_return;
    const auto host = co_await resolveServiceHost(service, txt);
    if (host)
        addPeer(service, txt, *host);
}

void handleServiceLost(const DnsSdService& service)
{
    const auto name = cleanServiceName(service.name);
    auto& peers = mdnsState().peers;
    for (qsizetype i = 0; i < peers.size();) {
        // Stored names went through cleanServiceName() in addPeer(), so the lost name must be
        // cleaned as well to match. Every entry with that name goes, whatever its host or port.
        // The index stays put after a removal because the next entry slides into its place.
        if (peers[i].second.name == name) {
            log("👋 mDNS: Lost " + quoted(service.name) + " (key: " + peers[i].first + ")");
            peers.removeAt(i);
        } else {
            ++i;
        }
    }
}

void handleEvent(const DnsSdEvent& event)
{
    // Indexed by the numeric value of the event kind, so the order here must follow the
    // enumerators of DnsSdEventKind.
    static const char* kinds[] = {"found", "resolved", "lost"};
    log(QStringLiteral("📡 mDNS: Received event: ") + kinds[static_cast<int>(event.kind)]);
    switch (event.kind) {
    case DnsSdEventKind::Found:
    case DnsSdEventKind::Resolved:
        // Both kinds take the same path. One that yields no address stores nothing, and a later
        // event for the same service can still add it; repeats at the same host and port merge in
        // addPeer().
        runDetached(handleServiceFound(event.service));
        break;
    case DnsSdEventKind::Lost:
        handleServiceLost(event.service);
        break;
    }
}

void purgeStale()
{
    const auto cutoff = mdnsNow().addSecs(-kStaleAfterSeconds);
    auto& peers = mdnsState().peers;
    for (qsizetype i = 0; i < peers.size();) {
        // The comparison is strict, so an entry lives for a full 90 seconds. At 12:01:30 the
        // cutoff is 12:00:00: a peer seen at 12:00:00 stays, one seen at 11:59:59 goes.
        if (peers[i].second.discoveredAt < cutoff) {
            log("🕐 mDNS: Purging stale peer " + quoted(peers[i].second.name) + " (" +
                peers[i].first + ")");
            peers.removeAt(i);
        } else {
            ++i;
        }
    }
}

std::optional<QString> ownAddress()
{
    try {
        auto wifi = networkInfo().wifiIp();
        // An empty or link-local answer is treated as no answer, which lets the interface scan
        // below have its turn.
        if (wifi && (wifi->isEmpty() || isLinkLocalAddress(*wifi)))
            wifi.reset();
        if (!wifi)
            wifi = MdnsService::getValidLanIp();
        if (!wifi)
            log("⚠️ mDNS: No valid LAN IP found (only link-local available)");
        return wifi;
    } catch (...) {
        log("⚠️ mDNS: Could not get local IP - " + errorText(std::current_exception()));
        return std::nullopt;
    }
}

} // namespace

QJsonObject DiscoveredPeer::toJson() const
{
    QJsonObject json;
    json.insert("name", name);
    json.insert("host", host);
    json.insert("port", port);
    json.insert("addresses", QJsonArray::fromStringList(addresses));
    json.insert("library_id", orNull(libraryId));
    json.insert("device_name", orNull(deviceName));
    json.insert("ed25519_public_key", orNull(ed25519PublicKey));
    json.insert("x25519_public_key", orNull(x25519PublicKey));
    // Local time to the millisecond, written without a UTC offset.
    json.insert("discovered_at", discoveredAt.toString("yyyy-MM-ddTHH:mm:ss.zzz"));
    return json;
}

QCoro::Task<bool> MdnsService::startAnnouncing(QString libraryName, qint64 port,
                                               std::optional<QString> libraryUuid,
                                               std::optional<QString> ed25519PublicKey,
                                               std::optional<QString> x25519PublicKey)
{
    auto& s = mdnsState();
    try {
        s.ownServiceName = announcedServiceName(libraryName);
        const auto ip = ownAddress();

        DnsSdService service{*s.ownServiceName, kServiceType, {}, port, {}};
        // Thrown inside the try block, so a bad port is logged and returned as false before the
        // backend is asked to announce anything.
        if (port < 0 || port > 65535)
            throw DnsSdError("port " + std::to_string(port) + " is outside 0 to 65535");
        if (libraryUuid)
            service.attributes.append({"library_id", libraryUuid->toUtf8()});
        // Without an address the announcement still goes out; a receiver running this code then
        // falls back on the resolved host or the hostname attribute.
        if (ip)
            service.attributes.append({"ip", ip->toUtf8()});
        s.ownLibraryId = libraryUuid;
        s.ownEd25519 = ed25519PublicKey;
        const auto hostname = networkInfo().hostName();
        // Receivers use this attribute for a ".local" lookup, and "localhost" would not identify
        // this machine to them.
        if (!hostname.isEmpty() && hostname != "localhost")
            service.attributes.append({"hostname", hostname.toUtf8()});
        if (ed25519PublicKey)
            service.attributes.append({"ed25519", ed25519PublicKey->toUtf8()});
        if (x25519PublicKey)
            service.attributes.append({"x25519", x25519PublicKey->toUtf8()});

        // One announcement per process: a new one replaces (and withdraws) the one before.
        s.broadcast = co_await backend().announce(std::move(service));
        // The platform may have shortened the name to fit a DNS label.
        s.ownServiceName = cleanServiceName(s.broadcast->name());
        // Reached only once the new registration handle is held. If announce() throws, the earlier
        // handle and this flag stay as they were.
        s.announcing = true;
        log("📡 mDNS: Broadcasting " + quoted(*s.ownServiceName) + " on port " +
            QString::number(port) + " (IP: " + orNullText(ip) + ")");
        co_return true;
    } catch (...) {
        log("❌ mDNS: Failed to start broadcasting - " + errorText(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<bool> MdnsService::startDiscovery()
{
    // The earlier browse is stopped before the list is cleared, because stopDiscovery() leaves the
    // list alone.
    co_await stopDiscovery();
    auto& s = mdnsState();
    try {
        s.peers.clear();
        log("🧹 mDNS: Cleared peer cache before discovery");
        s.discovery =
            co_await backend().browse(kServiceType, handleEvent, [](const QString& error) {
                log("❌ mDNS: Error in discovery stream - " + error);
                // The error callback is an ordinary function and cannot await, so the stop runs
                // detached.
                runDetached(stopDiscovery());
            });
        log(QStringLiteral("🔍 mDNS: Discovery initialized for type: ") + kServiceType);
        log("🔍 mDNS: Own service name to filter: " + orNullText(s.ownServiceName));
        log("🔍 mDNS: Discovery started");
        co_return true;
    } catch (...) {
        log("❌ mDNS: Failed to start discovery - " + errorText(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<void> MdnsService::stopDiscovery()
{
    try {
        // Moving the handle into a local empties the shared state before the await, so a second
        // call made meanwhile finds nothing to stop. The local keeps the browser alive until its
        // stop() has finished.
        if (auto discovery = std::move(mdnsState().discovery))
            co_await discovery->stop();
        log("🔍 mDNS: Discovery stopped");
    } catch (...) {
        log("⚠️ mDNS: Error stopping discovery - " + errorText(std::current_exception()));
    }
}

QCoro::Task<void> MdnsService::stop()
{
    auto& s = mdnsState();
    try {
        co_await stopDiscovery();
        if (auto broadcast = std::move(s.broadcast))
            co_await broadcast->stop();
        // Cleared after both awaits, so peers added while they were suspended are dropped as well.
        s.peers.clear();
        s.announcing = false;
        s.ownServiceName.reset();
        s.ownLibraryId.reset();
        s.ownEd25519.reset();
        log("📡 mDNS: Service stopped");
    } catch (...) {
        log("⚠️ mDNS: Error stopping - " + errorText(std::current_exception()));
    }
}

bool MdnsService::isAnnouncing()
{
    return mdnsState().announcing;
}

QList<DiscoveredPeer> MdnsService::peers()
{
    // Expiry happens here and not on a timer: between calls, stale entries remain in the list and
    // count towards the limit in addPeer().
    purgeStale();
    QList<DiscoveredPeer> result;
    result.reserve(mdnsState().peers.size());
    for (const auto& entry : mdnsState().peers)
        result.append(entry.second);
    return result;
}

// Scans the interfaces twice, preferred names first and then nearly everything else, and returns
// the first usable address in list order.
std::optional<QString> MdnsService::getValidLanIp()
{
    QList<NetworkInterfaceAddresses> interfaces;
    try {
        interfaces = networkInfo().interfaces();
    } catch (...) {
        log("⚠️ mDNS: Error listing network interfaces - " +
            errorText(std::current_exception()));
        return std::nullopt;
    }
    const auto usable = [](const NetworkInterfaceAddresses& interface) -> std::optional<QString> {
        for (const auto& address : interface.addresses)
            if (!isLoopbackText(address) && !isLinkLocalAddress(address))
                return address;
        return std::nullopt;
    };
    for (const auto& interface : interfaces) {
        const auto name = interface.name.toLower();
        // Names are compared in lower case by prefix, so "en0", "enp3s0" and "wlan0" qualify here,
        // while "eth0" and "wlp2s0" have to wait for the second pass.
        if (!name.startsWith("en") && !name.startsWith("wlan"))
            continue;
        if (const auto address = usable(interface)) {
            log("🔍 mDNS: Found WiFi IP " + *address + " on " + interface.name + " (Priority)");
            return address;
        }
    }
    for (const auto& interface : interfaces) {
        const auto name = interface.name.toLower();
        // These prefixes belong to mobile-data interfaces, whose addresses are of no use to peers
        // on the local network.
        if (name.startsWith("pdp_ip") || name.startsWith("rmnet") || name.startsWith("ccmni"))
            continue;
        if (const auto address = usable(interface)) {
            log("🔍 mDNS: Found fallback IP " + *address + " on " + interface.name);
            return address;
        }
    }
    return std::nullopt;
}

bool MdnsService::isAvailable()
{
    return true;
}

void MdnsService::setBackend(std::unique_ptr<DnsSdBackend> replacement)
{
    auto& s = mdnsState();
    // Both handles came from the outgoing backend, so they are released before the assignment
    // destroys it. The peer list and the announced identity are not touched.
    s.discovery.reset();
    s.broadcast.reset();
    s.backend = std::move(replacement);
}

void MdnsService::setNetworkInfo(std::unique_ptr<NetworkInfo> replacement)
{
    mdnsState().networkInfo = std::move(replacement);
}

void MdnsService::setHostResolver(std::unique_ptr<HostResolver> replacement)
{
    mdnsState().resolver = std::move(replacement);
}

void MdnsService::setClock(std::function<QDateTime()> clock)
{
    mdnsState().clock = std::move(clock);
}

void MdnsService::resetForTests()
{
    auto& s = mdnsState();
    // Releases the two handles along with the backend; the remaining state, which setBackend()
    // leaves alone, is reset one by one below.
    setBackend(nullptr);
    s.networkInfo.reset();
    s.resolver.reset();
    s.clock = nullptr;
    s.announcing = false;
    s.ownServiceName.reset();
    s.ownLibraryId.reset();
    s.ownEd25519.reset();
    s.peers.clear();
}

} // namespace vellumora
