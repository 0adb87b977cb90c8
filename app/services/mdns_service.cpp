/*
 * Turns a discovered peer into JSON and gives the discovery service its inactive answers. The
 * service methods touch no network and keep no state, so they can be called in any order: starting
 * reports false, and the lists and lookups come back empty.
 */
#include "services/mdns_service.h"

#include <QDebug>
#include <QJsonArray>

namespace vellumora {

namespace {

// A missing value becomes an explicit JSON null, so its key stays in the object. A present but
// empty text stays an empty text.
QJsonValue orNull(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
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
    // The format has milliseconds but no zone or offset, so a reader cannot tell from the text
    // which clock it follows.
    json.insert("discovered_at", discoveredAt.toString("yyyy-MM-ddTHH:mm:ss.zzz"));
    return json;
}

// Placeholder until the discovery daemon client is built: nothing is announced or found.
QCoro::Task<bool> MdnsService::startAnnouncing(QString, qint64, std::optional<QString>,
                                               std::optional<QString>, std::optional<QString>)
{
    qDebug().noquote() << "mDNS: discovery is not available in this build";
    co_return false;
}

QCoro::Task<bool> MdnsService::startDiscovery()
{
    qDebug().noquote() << "mDNS: discovery is not available in this build";
    co_return false;
}

// The co_return is what makes this a coroutine and so produces the task the caller awaits.
QCoro::Task<void> MdnsService::stopDiscovery() { co_return; }
QCoro::Task<void> MdnsService::stop() { co_return; }
bool MdnsService::isAnnouncing() { return false; }
QList<DiscoveredPeer> MdnsService::peers() { return {}; }
std::optional<QString> MdnsService::getValidLanIp() { return std::nullopt; }
bool MdnsService::isAvailable() { return false; }

} // namespace vellumora
