#pragma once

#include "providers/network/invite_payload.h"
#include "services/api/api_service.h"

#include <QString>

// What the invite screens share around connecting to an invited library.
namespace vellumora::invite_connection {

// The connect request for an invite: its values as they are, under `name` and `url`.
ApiService::PeerConnection peerConnectionOf(const invite_payload::InviteFields& invite,
                                            QString name, QString url);

// The failure text of a refused connect reply (status 400 or above), to be looked up as a
// translation key: its "error" when the reply is a JSON object (`missingError` when it has none),
// else its text ("connection_failed" when there is none). None for a reply that is no failure.
std::optional<QString> replyError(const ApiResponse& reply, const QString& missingError);

} // namespace vellumora::invite_connection
