#pragma once

#include "protocol/records/device_records.h"
#include "services/peers/mdns_service.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumora::device_addresses {

// The base address of an installation's listener: "http://" + its first address (its host when
// it lists none) + ":" + its port; none without an address.
std::optional<QString> peerUrl(const DiscoveredPeer& peer);

// Where a linked device may answer on the local network: every address of every installation
// that announces the device's Ed25519 key (names prove nothing: any installation may announce
// any name, and any key too), in the order they were found. The core tries them in turn, then
// the address the device last proved itself at, and keeps the first that proves the key.
QStringList findPeerUrls(const protocol::CoreLinkedDevice& device,
                         const QList<DiscoveredPeer>& peers);
// The first of them; none when no installation announces the key.
std::optional<QString> findPeerUrl(const protocol::CoreLinkedDevice& device,
                                   const QList<DiscoveredPeer>& peers);

} // namespace vellumora::device_addresses
