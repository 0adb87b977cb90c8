#pragma once

#include "providers/network/invite_payload.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace vellumora {
class ApiService;
}

// This library's own invite, gathered from its current state: its address on the local network
// (the peer listener's), its configuration (library UUID, keys, relay mailbox) and its name.
namespace vellumora::invite_data {

// What the invite's address is without a LAN address: the empty text (links, where the relay
// values carry the invite), or "relay://" + the mailbox id (the contact QR code).
enum class AddressWithoutLan { Empty, RelayMailbox };

// None when nothing could reach this library: no LAN address, and the relay address or the
// mailbox missing. Configuration failures are raised.
QCoro::Task<std::optional<invite_payload::InviteFields>>
gatherInvite(ApiService& api, QString libraryName, AddressWithoutLan withoutLan);

} // namespace vellumora::invite_data
