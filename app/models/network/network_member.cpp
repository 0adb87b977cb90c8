/*
 * Builds members from two sources, peer JSON of the local API and address-book contacts, and turns
 * members back into contacts. Both factories fill the same field set and leave at its default
 * whatever their source does not have. The address of a peer's catalogue is derived later from the
 * url and relay fields that the peer reader stored.
 */
#include "models/network/network_member.h"

#include "utils/json/json_object_reader.h"

#include <nlohmann/json.hpp>

namespace vellumora {
namespace {

// False both for an absent key and for an empty string.
bool isNonEmptyText(const JsonObjectReader& r, std::string_view key)
{
    const auto text = r.optText(key);
    return text && !text->isEmpty();
}

// Peers publish their avatar either as an object or as the JSON text of one; anything that does
// not read as avatar settings leaves the member without avatar.
std::optional<AvatarConfig> readAvatar(const JsonObjectReader& r)
{
    const Json* value = r.find("avatar_config");
    if (!value) {
        return std::nullopt;
    }
    try {
        if (value->is_object()) {
            return AvatarConfig::fromJson(*value);
        }
        if (value->is_string()) {
            // Malformed text makes the parse throw; the catch below turns that into no avatar, so
            // the rest of the peer is still read.
            const Json decoded = Json::parse(value->get_ref<const std::string&>());
            if (decoded.is_object()) {
                return AvatarConfig::fromJson(decoded);
            }
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace

QString toString(NetworkMemberType type)
{
    return type == NetworkMemberType::borrower ? QStringLiteral("NetworkMemberType.borrower")
                                               : QStringLiteral("NetworkMemberType.library");
}

QString toString(NetworkMemberSource source)
{
    return source == NetworkMemberSource::local ? QStringLiteral("NetworkMemberSource.local")
                                                : QStringLiteral("NetworkMemberSource.network");
}

NetworkMember NetworkMember::fromPeer(const Json& peer)
{
    const JsonObjectReader r(peer, "peer");
    const auto connectionStatus = r.optText("connection_status");
    const auto status = r.optText("status");

    bool keyExchangeDone = false;
    // True and the number 1 both count as done; false, 0, 2 or the text "1" do not.
    if (const Json* v = r.find("key_exchange_done")) {
        keyExchangeDone = (v->is_boolean() && v->get<bool>()) || (v->is_number() && *v == 1);
    }
    // Each part is looked at only when the one before it is there. The core never hands out
    // the write token itself, only whether it keeps one ("has_relay_write_token").
    bool hasWriteToken = false;
    if (const Json* v = r.find("has_relay_write_token"))
        hasWriteToken = v->is_boolean() && v->get<bool>();
    // Whole credentials need a relay url, a mailbox and either the core's flag or a non-empty
    // token; with one of the three lacking, no mailbox id is stored either.
    const bool hasRelayCredentials = isNonEmptyText(r, "relay_url") &&
                                     isNonEmptyText(r, "mailbox_id") &&
                                     (hasWriteToken || isNonEmptyText(r, "relay_write_token"));

    // A pending connection wins over "status": "pending" with status "connected" gives "pending".
    // Any other connection status is ignored, and without a "status" the member counts as
    // "connected". The peer's "display_name" goes into the caption, not into the name.
    return NetworkMember(Fields{
        .id = r.requiredInt("id"),
        .name = r.requiredText("name"),
        .type = NetworkMemberType::library,
        .source = NetworkMemberSource::network,
        .url = r.optText("url"),
        .status = connectionStatus == QLatin1String("pending")
                      ? QStringLiteral("pending")
                      : status.value_or(QStringLiteral("connected")),
        .lastSeen = r.optText("last_seen"),
        .keyExchangeDone = keyExchangeDone,
        .libraryUuid = r.optText("library_uuid"),
        .ed25519PublicKey = r.optText("ed25519_public_key"),
        .hasRelayCredentials = hasRelayCredentials,
        // Read only where the credentials are whole (then it is a text).
        .mailboxId = hasRelayCredentials ? r.optText("mailbox_id") : std::nullopt,
        .relayWriteTokenInvalidAt = r.optText("relay_write_token_invalid_at"),
        .caption = r.optText("display_name"),
        .avatarConfig = readAvatar(r),
    });
}

std::optional<QString> NetworkMember::catalogueAddress() const
{
    // The saved address wins even when relay credentials exist; an empty one is treated like none.
    if (f_.url && !f_.url->isEmpty())
        return f_.url;
    if (f_.hasRelayCredentials && f_.mailboxId && !f_.mailboxId->isEmpty())
        return QStringLiteral("relay://") + *f_.mailboxId;
    return std::nullopt;
}

// A contact without an id gets 0, and any type but "borrower" becomes library. The peer fields
// stay at their defaults, so such a member has no catalogue address.
NetworkMember NetworkMember::fromContact(const Contact& c)
{
    return NetworkMember(Fields{
        .id = c.id().value_or(0),
        .name = c.name(),
        .firstName = c.firstName(),
        .type = c.type() == QLatin1String("borrower") ? NetworkMemberType::borrower
                                                      : NetworkMemberType::library,
        .source = NetworkMemberSource::local,
        .email = c.email(),
        .phone = c.phone(),
        .notes = c.notes(),
        .address = c.address(),
        .streetAddress = c.streetAddress(),
        .postalCode = c.postalCode(),
        .city = c.city(),
        .country = c.country(),
        .latitude = c.latitude(),
        .longitude = c.longitude(),
        .isActive = c.isActive(),
    });
}

// Url, keys, relay data, caption and avatar have no place in a contact and are dropped. The id is
// passed on as it stands, so a contact that came without one returns with 0, not none. An unset
// active flag, as peers have, becomes true.
Contact NetworkMember::toContact() const
{
    return Contact(Contact::Fields{
        .id = f_.id,
        .type = f_.type == NetworkMemberType::borrower ? QStringLiteral("borrower")
                                                       : QStringLiteral("library"),
        .name = f_.name,
        .firstName = f_.firstName,
        .email = f_.email,
        .phone = f_.phone,
        .address = f_.address,
        .streetAddress = f_.streetAddress,
        .postalCode = f_.postalCode,
        .city = f_.city,
        .country = f_.country,
        .latitude = f_.latitude,
        .longitude = f_.longitude,
        .notes = f_.notes,
        .isActive = f_.isActive.value_or(true),
    });
}

QString NetworkMember::displayName() const
{
    if (f_.firstName && !f_.firstName->isEmpty()) {
        return *f_.firstName + QLatin1Char(' ') + f_.name;
    }
    return f_.name;
}

NetworkMember NetworkMember::withCaption(std::optional<QString> caption) const
{
    // The copy keeps every other field; passing none clears the caption.
    Fields f = f_;
    f.caption = std::move(caption);
    return NetworkMember(std::move(f));
}

} // namespace vellumora
