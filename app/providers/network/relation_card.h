#pragma once

#include "models/gamification/avatar_config.h"
#include "models/network/library_relation.h"

#include <QColor>
#include <QString>
#include <QVariant>

#include <optional>

namespace vellumora {

// How this library is linked to another one: a saved peer and a hub follow, a saved peer only,
// or a follow only.
enum class RelationKind { Both, Direct, Following };

RelationKind relationKind(const LibraryRelation& relation);
// "peer_type_both", "peer_type_direct", "peer_type_following".
QString relationKindLabelKey(RelationKind kind);
// Teal, blue, deep purple.
QColor relationKindColor(RelationKind kind);

// The mark over a library's avatar: it answered its last probe, it is reached through a relay or
// the hub, it is out of reach, or its probe is still running.
enum class ReachabilityMark { Online, Relay, Offline, Probing };

ReachabilityMark reachabilityMark(const LibraryRelation& relation, std::optional<bool> reachable);
// "online", "relay", "offline", "probing".
QString reachabilityMarkName(ReachabilityMark mark);

// The avatar a library shows: the one its saved peer published, else the one the relation carries
// from the hub, else `directoryAvatar` (what the hub directory holds for it now). None, or the
// mascot (a local picture, not the library's own), becomes initials seeded with its name.
AvatarConfig relationAvatar(const LibraryRelation& relation,
                            const std::optional<AvatarConfig>& directoryAvatar);
// The image address of that avatar as the cards show it (36 across).
QString relationAvatarUrl(const LibraryRelation& relation,
                          const std::optional<AvatarConfig>& directoryAvatar);
// The first character of the library's name in upper case, or "?".
QString relationInitial(const LibraryRelation& relation);

// A page to open for a library, with the route's extra value.
struct RelationRoute
{
    QString location;
    QVariant extra;
};

// A tap on a library's card: its catalogue when it is a saved peer with an address (a relay one
// included), the hub's catalogue of it when the follow is active, else its details.
RelationRoute relationTapRoute(const LibraryRelation& relation);
// Its details page ("/peers/<member id or 0>/details" with the relation itself).
RelationRoute relationDetailsRoute(const LibraryRelation& relation);

} // namespace vellumora
