#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vellumora::protocol {
struct CoreHubFollow;
}

namespace vellumora {

// One follow between two libraries of the hub directory. Immutable.
class HubFollow
{
public:
    struct Fields
    {
        std::int64_t id = 0;
        QString followerNodeId;
        QString followedNodeId;
        // "pending" until the followed library approves, then "active"; other values as the hub
        // reports them.
        QString status;
        std::optional<QString> followerDisplayName;
        // The followed library's contact sealed to the follower's key.
        std::optional<QString> encryptedContact;
        std::optional<QString> followerX25519PublicKey;
    };

    explicit HubFollow(Fields fields) : f_(std::move(fields)) {}

    static HubFollow fromCore(const protocol::CoreHubFollow& record);

    std::int64_t id() const { return f_.id; }
    const QString& followerNodeId() const { return f_.followerNodeId; }
    const QString& followedNodeId() const { return f_.followedNodeId; }
    const QString& status() const { return f_.status; }
    const std::optional<QString>& followerDisplayName() const { return f_.followerDisplayName; }
    const std::optional<QString>& encryptedContact() const { return f_.encryptedContact; }
    const std::optional<QString>& followerX25519PublicKey() const
    {
        return f_.followerX25519PublicKey;
    }

    bool isPending() const { return f_.status == QLatin1String("pending"); }

private:
    Fields f_;
};

} // namespace vellumora
