#pragma once

#include "models/gamification/avatar_config.h"
#include "models/network/hub_follow.h"
#include "models/network/network_member.h"

#include <QString>

#include <optional>

namespace vellumora {

// One library as the network screen shows it, merged from a direct peer connection, a hub follow
// and local discovery. Immutable.
class LibraryRelation
{
public:
    struct Fields
    {
        // The library's hub node id; for a direct peer its library UUID, or "peer_<id>".
        QString nodeId;
        // Overrides the member's name (from the hub directory or local discovery).
        std::optional<QString> displayName;
        std::optional<NetworkMember> member;
        std::optional<HubFollow> follow;
        std::optional<AvatarConfig> hubAvatarConfig;
    };

    explicit LibraryRelation(Fields fields) : f_(std::move(fields)) {}

    const Fields& fields() const { return f_; }
    const QString& nodeId() const { return f_.nodeId; }
    const std::optional<QString>& displayName() const { return f_.displayName; }
    const std::optional<NetworkMember>& member() const { return f_.member; }
    const std::optional<HubFollow>& follow() const { return f_.follow; }
    const std::optional<AvatarConfig>& hubAvatarConfig() const { return f_.hubAvatarConfig; }

    // The override, else the member's name, else the node id (shortened to "…" and its last
    // 8 characters when it has 8 or more).
    QString name() const;
    bool canBrowseCatalog() const;
    bool followPending() const { return f_.follow && f_.follow->isPending(); }
    std::optional<QString> caption() const;
    bool hasCaption() const;

    LibraryRelation withDisplayName(std::optional<QString> displayName) const;
    LibraryRelation withHubAvatarConfig(std::optional<AvatarConfig> avatar) const;

private:
    Fields f_;
};

} // namespace vellumora
