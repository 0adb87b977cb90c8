#pragma once

#include "models/contacts/contact.h"
#include "models/gamification/avatar_config.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace vellumora {

enum class NetworkMemberType { borrower, library };
enum class NetworkMemberSource { local, network };

// "NetworkMemberType.borrower", "NetworkMemberSource.network", …
QString toString(NetworkMemberType type);
QString toString(NetworkMemberSource source);

// One entry of the my-network lists: a peer library known to the core (source network) or a
// contact of the local address book (source local). Immutable.
class NetworkMember
{
public:
    struct Fields
    {
        std::int64_t id = 0;
        QString name;
        std::optional<QString> firstName;
        NetworkMemberType type = NetworkMemberType::library;
        NetworkMemberSource source = NetworkMemberSource::network;
        std::optional<QString> email;
        std::optional<QString> phone;
        std::optional<QString> notes;
        std::optional<QString> address;
        std::optional<QString> streetAddress;
        std::optional<QString> postalCode;
        std::optional<QString> city;
        std::optional<QString> country;
        std::optional<double> latitude;
        std::optional<double> longitude;
        std::optional<bool> isActive;
        std::optional<QString> url;
        std::optional<QString> status;
        std::optional<QString> lastSeen;
        bool keyExchangeDone = false;
        std::optional<QString> libraryUuid;
        // The signing key the library was saved with (hexadecimal), pinned to its UUID.
        std::optional<QString> ed25519PublicKey;
        bool hasRelayCredentials = false;
        // The relay mailbox a library saved without an address is reached through.
        std::optional<QString> mailboxId;
        std::optional<QString> relayWriteTokenInvalidAt;
        std::optional<QString> caption;
        std::optional<AvatarConfig> avatarConfig;
    };

    explicit NetworkMember(Fields fields) : f_(std::move(fields)) {}

    // A peer object of the local API's peer list. Throws JsonTypeError on a missing id or name or
    // a wrong kind; unreadable avatar settings only leave the member without avatar.
    static NetworkMember fromPeer(const nlohmann::ordered_json& peer);
    static NetworkMember fromContact(const Contact& contact);
    Contact toContact() const;

    const Fields& fields() const { return f_; }
    std::int64_t id() const { return f_.id; }
    const QString& name() const { return f_.name; }
    const std::optional<QString>& firstName() const { return f_.firstName; }
    NetworkMemberType type() const { return f_.type; }
    NetworkMemberSource source() const { return f_.source; }
    const std::optional<QString>& email() const { return f_.email; }
    const std::optional<QString>& phone() const { return f_.phone; }
    const std::optional<QString>& notes() const { return f_.notes; }
    const std::optional<QString>& address() const { return f_.address; }
    const std::optional<QString>& streetAddress() const { return f_.streetAddress; }
    const std::optional<QString>& postalCode() const { return f_.postalCode; }
    const std::optional<QString>& city() const { return f_.city; }
    const std::optional<QString>& country() const { return f_.country; }
    const std::optional<double>& latitude() const { return f_.latitude; }
    const std::optional<double>& longitude() const { return f_.longitude; }
    const std::optional<bool>& isActive() const { return f_.isActive; }
    const std::optional<QString>& url() const { return f_.url; }
    const std::optional<QString>& status() const { return f_.status; }
    const std::optional<QString>& lastSeen() const { return f_.lastSeen; }
    bool keyExchangeDone() const { return f_.keyExchangeDone; }
    const std::optional<QString>& libraryUuid() const { return f_.libraryUuid; }
    const std::optional<QString>& ed25519PublicKey() const { return f_.ed25519PublicKey; }
    bool hasRelayCredentials() const { return f_.hasRelayCredentials; }
    const std::optional<QString>& mailboxId() const { return f_.mailboxId; }
    // Where the library's catalogue and borrow requests are addressed: its saved address, else
    // "relay://" and its mailbox when it is reached through its relay only; none otherwise.
    std::optional<QString> catalogueAddress() const;
    const std::optional<QString>& relayWriteTokenInvalidAt() const
    {
        return f_.relayWriteTokenInvalidAt;
    }
    const std::optional<QString>& caption() const { return f_.caption; }
    const std::optional<AvatarConfig>& avatarConfig() const { return f_.avatarConfig; }

    // "first name" and the name when there is a non-empty first name; otherwise the name.
    QString displayName() const;
    NetworkMember withCaption(std::optional<QString> caption) const;
    // The relay refused the peer's write token at some point.
    bool hasStaleConnection() const
    {
        return f_.relayWriteTokenInvalidAt && !f_.relayWriteTokenInvalidAt->isEmpty();
    }

private:
    Fields f_;
};

} // namespace vellumora
