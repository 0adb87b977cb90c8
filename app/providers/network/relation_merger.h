#pragma once

#include "models/contacts/contact.h"
#include "models/gamification/avatar_config.h"
#include "models/network/hub_follow.h"
#include "models/network/library_relation.h"
#include "models/network/network_member.h"
#include "services/peers/mdns_service.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vellumora {

// The three lists of the my-network tab: borrower contacts by name, the merged libraries by
// name, and the installations on the local network that stand for no saved peer.
struct NetworkLists
{
    std::vector<NetworkMember> borrowers;
    std::vector<LibraryRelation> relations;
    std::vector<DiscoveredPeer> localPeers;

    bool empty() const { return borrowers.empty() && relations.empty() && localPeers.empty(); }
};

// What the hub directory knows of a node; each answers none when it knows nothing.
struct DirectoryNames
{
    std::function<std::optional<AvatarConfig>(const QString& nodeId)> avatarFor;
    // The user's own name for the follow, else the name the hub gave.
    std::function<std::optional<QString>(const QString& nodeId)> displayNameFor;
    std::function<std::optional<QString>(const QString& nodeId)> customFollowName;
};

// The installations found on the local network by library id. Discovery records come from anyone
// on the network and their UUIDs and keys are public, so an installation stands for a saved peer
// only when it announces both the peer's library UUID and the signing key the peer was saved
// with: never by name or address alone.
class DiscoveryIndex
{
public:
    // `peers` must outlive the index.
    explicit DiscoveryIndex(const QList<DiscoveredPeer>& peers);

    // The last installation announcing the member's UUID with its pinned key, or none (also for
    // a member saved without UUID or key).
    const DiscoveredPeer* installationFor(const NetworkMember& member) const;

private:
    QHash<QString, QList<const DiscoveredPeer*>> byLibraryId_;
};

// "http://" + host + ":" + port (an IPv6 host in brackets).
QString installationUrl(const DiscoveredPeer& peer);

// A move of a saved peer to the address where discovery sees it.
struct AddressMove
{
    std::int64_t peerId = 0;
    QString name; // the member's display name, for the log
    QString url;
    QString libraryId;
    QString reason; // "relay→LAN" or "port update"
};

// Merges the sources of the my-network tab. No state, no calls: every input is given.
class RelationMerger
{
public:
    struct Sources
    {
        QList<Contact> contacts;
        std::vector<NetworkMember> members; // from the saved peer records, in their order
        std::vector<HubFollow> follows;     // the directory's following list
        QList<DiscoveredPeer> discovered;   // in the discovery's order
    };

    // The whole load: borrowers, relations (merged, named, sorted) and the visible installations.
    static NetworkLists merge(const Sources& sources, const DirectoryNames& names);

    // Borrower contacts only, sorted by their name lower-cased.
    static std::vector<NetworkMember> borrowersOf(const QList<Contact>& contacts);
    // One member per library UUID, in first-seen places; the highest peer id wins a place.
    // Members without UUID are all kept.
    static std::vector<NetworkMember> distinctLibraries(const std::vector<NetworkMember>& members);
    // One relation per member (under its UUID, or "peer_" + id) joined with the follows by node id.
    static std::vector<LibraryRelation> joinFollows(const std::vector<NetworkMember>& members,
                                                    const std::vector<HubFollow>& follows,
                                                    const DirectoryNames& names);
    // Saved peers take the name their installation announces, unless the user named the follow.
    static std::vector<LibraryRelation> withDiscoveredNames(std::vector<LibraryRelation> relations,
                                                            const DiscoveryIndex& index,
                                                            const DirectoryNames& names);
    static void sortByName(std::vector<LibraryRelation>& relations);

    struct Connected
    {
        QSet<QString> libraryUuids;
        QSet<QString> hosts;
    };
    static Connected connectedOf(const std::vector<LibraryRelation>& relations);
    // The installations whose library id and host belong to no saved peer, in discovery order.
    static std::vector<DiscoveredPeer> visibleLocalPeers(const QList<DiscoveredPeer>& discovered,
                                                         const Connected& connected);
    // The same installations (host and port) in both lists.
    static bool sameHosts(const std::vector<DiscoveredPeer>& a,
                          const std::vector<DiscoveredPeer>& b);

    // The relations renamed after their installations' names as discovery has them now; none when
    // no name changed.
    static std::optional<std::vector<LibraryRelation>>
    renamedByDiscovery(const std::vector<LibraryRelation>& relations, const DiscoveryIndex& index,
                       const DirectoryNames& names);
    // The followed relations renamed after the directory's names; none when no name changed.
    static std::optional<std::vector<LibraryRelation>>
    renamedByDirectory(const std::vector<LibraryRelation>& relations, const DirectoryNames& names);

    // Where the saved peer should move, when its own installation is seen at another address: a
    // relay peer (a "relay://" address, or none with a mailbox) to the LAN, a LAN peer to its new
    // address.
    static std::optional<AddressMove> addressMoveFor(const NetworkMember& member,
                                                     const DiscoveryIndex& index);

    // Peer records rebuilt from the relations shown (when the peer list cannot be read): read back
    // with NetworkMember::fromPeer they give the same members without avatar and stale mark.
    static nlohmann::ordered_json peerRecordsOf(const std::vector<LibraryRelation>& relations);

    // The node id of a saved peer: its library UUID, or "peer_" + its id.
    static QString nodeIdOf(const NetworkMember& member);
};

} // namespace vellumora
