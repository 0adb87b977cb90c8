/*
 * Turns the core's follow record into the application's immutable follow, converting UTF-8 text to
 * QString.
 */
#include "models/network/hub_follow.h"

#include "protocol/records/hub_records.h"

namespace vellumora {
namespace {

// Keeps an absent text apart from an empty one: none stays none, while an empty string becomes an
// empty QString that is present.
std::optional<QString> optText(const std::optional<std::string>& s)
{
    return s ? std::optional(QString::fromStdString(*s)) : std::nullopt;
}

} // namespace

HubFollow HubFollow::fromCore(const protocol::CoreHubFollow& record)
{
    return HubFollow(Fields{
        .id = record.id,
        .followerNodeId = QString::fromStdString(record.followerNodeId),
        .followedNodeId = QString::fromStdString(record.followedNodeId),
        .status = QString::fromStdString(record.status),
        .followerDisplayName = optText(record.followerDisplayName),
        .encryptedContact = optText(record.encryptedContact),
        .followerX25519PublicKey = optText(record.followerX25519PublicKey),
    });
}

} // namespace vellumora
