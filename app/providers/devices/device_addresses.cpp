/*
 * Turns installations found on the local network into base URLs, either for one installation or
 * for those that announce a linked device's Ed25519 key. findPeerUrl takes the first entry of
 * findPeerUrls, so the two share one matching rule and one order. The functions keep no state and
 * work from their arguments.
 */
#include "providers/devices/device_addresses.h"

#include "providers/devices/pairing_keys.h"

namespace vellumora::device_addresses {

std::optional<QString> peerUrl(const DiscoveredPeer& peer)
{
    const QString address = peer.addresses.isEmpty() ? peer.host : peer.addresses.first();
    if (address.isEmpty())
        return std::nullopt;
    return QStringLiteral("http://%1:%2").arg(address).arg(peer.port);
}

QStringList findPeerUrls(const protocol::CoreLinkedDevice& device,
                         const QList<DiscoveredPeer>& peers)
{
    QStringList urls;
    const QByteArray key(reinterpret_cast<const char*>(device.ed25519PublicKey.data()),
                         static_cast<qsizetype>(device.ed25519PublicKey.size()));
    // A device without a key matches no announcement, so the peers are not searched.
    if (key.isEmpty())
        return urls;
    for (const DiscoveredPeer& peer : peers) {
        if (!peer.ed25519PublicKey)
            continue;
        QByteArray announced;
        try {
            announced = pairing_keys::hexDecode(*peer.ed25519PublicKey);
        } catch (const std::invalid_argument&) {
            // Text that does not decode as hex drops this peer only; the others are still
            // compared.
            continue;
        }
        if (!pairing_keys::sameKey(announced, key))
            continue;
        const QStringList addresses =
            peer.addresses.isEmpty() ? QStringList{peer.host} : peer.addresses;
        for (const QString& address : addresses) {
            const QString url = QStringLiteral("http://%1:%2").arg(address).arg(peer.port);
            // An empty host is dropped here, and a URL found twice keeps its first place.
            if (!address.isEmpty() && !urls.contains(url))
                urls.append(url);
        }
    }
    return urls;
}

std::optional<QString> findPeerUrl(const protocol::CoreLinkedDevice& device,
                                   const QList<DiscoveredPeer>& peers)
{
    const QStringList urls = findPeerUrls(device, peers);
    if (urls.isEmpty())
        return std::nullopt;
    return urls.first();
}

} // namespace vellumora::device_addresses
