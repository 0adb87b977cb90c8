#pragma once

#include "protocol/records/device_records.h"
#include "services/peers/mdns_service.h"

#include <QList>
#include <QString>

#include <optional>

namespace vellumora::device_addresses {

// The base address of an installation's listener: "http://" + its first address (its host when
// it lists none) + ":" + its port; none without an address.
std::optional<QString> peerUrl(const DiscoveredPeer& peer);

// Where a linked device answers on the local network: the installation whose announced Ed25519
// key is the device's (names prove nothing: any installation may announce any name). None when
// no such installation is found; the core then tries the address the device last proved itself at.
std::optional<QString> findPeerUrl(const protocol::CoreLinkedDevice& device,
                                   const QList<DiscoveredPeer>& peers);

} // namespace vellumora::device_addresses
