/*
 * Joins saved peers, hub follows and local discovery records into the lists of the tab, and later
 * works out what has changed in them: new names and new addresses. merge() runs the stages in a
 * fixed order, as each one reads what the previous one produced: duplicates go first, follows are
 * joined by node id, then discovered names are applied, and the finished relations decide which
 * installations stay visible. The rename functions work on relations that are already merged and
 * answer none when nothing changed, so a caller can skip the update.
 */
#include "providers/network/relation_merger.h"

#include <QUrl>

#include <algorithm>

namespace vellumora {

namespace {

// An absent text and an empty one count as the same, so an empty UUID or key cannot take part in a
// match.
bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// Both sides must hold text, so two absent keys are not equal. Case is ignored: "AB12" matches
// "ab12".
bool sameKey(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return hasText(a) && hasText(b) && a->compare(*b, Qt::CaseInsensitive) == 0;
}

std::optional<QString> hostOfAddress(const std::optional<QString>& url)
{
    if (!hasText(url))
        return std::nullopt;
    const QUrl parsed(*url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return std::nullopt;
    return parsed.host();
}

// The user's own name for a followed library wins over every other name.
bool namedByUser(const LibraryRelation& relation, const DirectoryNames& names)
{
    // The lookup may be unset, and calling an empty std::function throws, so it is tested before
    // the call.
    return relation.follow() && names.customFollowName &&
           hasText(names.customFollowName(relation.nodeId()));
}

std::optional<QString> discoveredNameOf(const LibraryRelation& relation,
                                        const DiscoveryIndex& index)
{
    // A result implies that the relation has a member. withDiscoveredNames() and
    // renamedByDiscovery() rely on this when they dereference member() without a test of their
    // own.
    if (!relation.member())
        return std::nullopt;
    const DiscoveredPeer* peer = index.installationFor(*relation.member());
    if (!peer || peer->name.isEmpty())
        return std::nullopt;
    return peer->name;
}

std::optional<AvatarConfig> avatarOf(const DirectoryNames& names, const QString& nodeId)
{
    return names.avatarFor ? names.avatarFor(nodeId) : std::nullopt;
}

nlohmann::ordered_json textOrNull(const std::optional<QString>& text)
{
    // None is written as JSON null, while an empty string stays an empty string.
    return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json();
}

} // namespace

DiscoveryIndex::DiscoveryIndex(const QList<DiscoveredPeer>& peers)
{
    // The index stores the addresses of the list's elements, so the list must not be changed
    // either while the index is in use. Installations that share an id are appended in discovery
    // order, which the backward search in installationFor() depends on.
    for (const DiscoveredPeer& peer : peers)
        if (hasText(peer.libraryId))
            byLibraryId_[*peer.libraryId].append(&peer);
}

// The returned pointer leads into the list the index was built from. With entries announcing keys
// K1, K2, K1 under one UUID and a member pinned to K1, the third entry is returned.
const DiscoveredPeer* DiscoveryIndex::installationFor(const NetworkMember& member) const
{
    if (!hasText(member.libraryUuid()) || !hasText(member.ed25519PublicKey()))
        return nullptr;
    const auto found = byLibraryId_.constFind(*member.libraryUuid());
    if (found == byLibraryId_.constEnd())
        return nullptr;
    // Another installation may announce the same UUID; only the one with the pinned key counts.
    for (auto it = found->crbegin(); it != found->crend(); ++it)
        if (sameKey((*it)->ed25519PublicKey, member.ed25519PublicKey()))
            return *it;
    return nullptr;
}

QString installationUrl(const DiscoveredPeer& peer)
{
    const QString host = peer.host.contains(QLatin1Char(':')) && !peer.host.startsWith('[')
                             ? QLatin1Char('[') + peer.host + QLatin1Char(']')
                             : peer.host;
    return QStringLiteral("http://%1:%2").arg(host).arg(peer.port);
}

QString RelationMerger::nodeIdOf(const NetworkMember& member)
{
    // Without a UUID the record id is all that tells the peer apart: id 7 gives "peer_7".
    if (hasText(member.libraryUuid()))
        return *member.libraryUuid();
    return QStringLiteral("peer_") + QString::number(member.id());
}

NetworkLists RelationMerger::merge(const Sources& sources, const DirectoryNames& names)
{
    NetworkLists lists;
    lists.borrowers = borrowersOf(sources.contacts);
    const DiscoveryIndex index(sources.discovered);
    // Duplicates are dropped before the join so that a UUID leads to one relation. Names from
    // discovery come after it because namedByUser() has to see the joined follow.
    lists.relations = withDiscoveredNames(
        joinFollows(distinctLibraries(sources.members), sources.follows, names), index, names);
    // Names are the sort key, so sorting has to wait until the renaming is done.
    sortByName(lists.relations);
    lists.localPeers = visibleLocalPeers(sources.discovered, connectedOf(lists.relations));
    return lists;
}

std::vector<NetworkMember> RelationMerger::borrowersOf(const QList<Contact>& contacts)
{
    std::vector<std::pair<QString, NetworkMember>> keyed;
    keyed.reserve(contacts.size());
    for (const Contact& contact : contacts) {
        NetworkMember member = NetworkMember::fromContact(contact);
        // std::move is only a cast here. The key is computed before emplace_back moves the member,
        // so the name is read from an intact object.
        if (member.type() == NetworkMemberType::borrower)
            keyed.emplace_back(member.name().toLower(), std::move(member));
    }
    // The stable sort keeps contacts whose names differ only in case, such as "Anna" and "anna",
    // in their given order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<NetworkMember> borrowers;
    borrowers.reserve(keyed.size());
    for (auto& [key, member] : keyed)
        borrowers.push_back(std::move(member));
    return borrowers;
}

std::vector<NetworkMember>
RelationMerger::distinctLibraries(const std::vector<NetworkMember>& members)
{
    std::vector<NetworkMember> result;
    result.reserve(members.size());
    // Holds the index in `result` for each UUID seen. Replacing a member in place keeps these
    // indexes valid.
    QHash<QString, std::size_t> placeOf;
    for (const NetworkMember& member : members) {
        // Nothing shows that two members without UUID are the same library, so neither may replace
        // the other.
        if (!hasText(member.libraryUuid())) {
            result.push_back(member);
            continue;
        }
        // Members A/3, B/5, A/9 (UUID/id) end as A/9, B/5: the later record takes over the place
        // of the first one.
        const auto place = placeOf.constFind(*member.libraryUuid());
        if (place == placeOf.constEnd()) {
            placeOf.insert(*member.libraryUuid(), result.size());
            result.push_back(member);
        } else if (member.id() > result[*place].id()) {
            result[*place] = member;
        }
    }
    return result;
}

std::vector<LibraryRelation> RelationMerger::joinFollows(const std::vector<NetworkMember>& members,
                                                         const std::vector<HubFollow>& follows,
                                                         const DirectoryNames& names)
{
    std::vector<LibraryRelation> relations;
    relations.reserve(members.size() + follows.size());
    // Node ids a follow may join: library UUIDs and follow-only libraries, never "peer_" ids.
    QHash<QString, std::size_t> joinable;
    for (const NetworkMember& member : members) {
        const QString nodeId = nodeIdOf(member);
        // The size is read before the relation is appended, so it is the index the new relation
        // will get. A "peer_" id is made up locally, so the directory is not asked for its avatar.
        const bool hasUuid = hasText(member.libraryUuid());
        if (hasUuid)
            joinable.insert(nodeId, relations.size());
        relations.emplace_back(LibraryRelation::Fields{
            .nodeId = nodeId,
            .member = member,
            .hubAvatarConfig = hasUuid ? avatarOf(names, nodeId) : std::nullopt});
    }
    for (const HubFollow& follow : follows) {
        const QString& nodeId = follow.followedNodeId();
        const auto place = joinable.constFind(nodeId);
        if (place == joinable.constEnd()) {
            // A follow without a saved peer is registered too, so a second follow of the same node
            // id updates this relation instead of adding another.
            joinable.insert(nodeId, relations.size());
            relations.emplace_back(LibraryRelation::Fields{
                .nodeId = nodeId,
                .displayName = names.displayNameFor ? names.displayNameFor(nodeId) : std::nullopt,
                .follow = follow,
                .hubAvatarConfig = avatarOf(names, nodeId)});
            continue;
        }
        // The relation is rebuilt from a copy of its fields. Only the user's custom name replaces
        // the display name of a saved peer; the name from displayNameFor is used just for
        // libraries without one.
        LibraryRelation::Fields joined = relations[*place].fields();
        joined.follow = follow;
        if (names.customFollowName)
            if (auto custom = names.customFollowName(nodeId); hasText(custom))
                joined.displayName = std::move(custom);
        relations[*place] = LibraryRelation(std::move(joined));
    }
    return relations;
}

std::vector<LibraryRelation>
RelationMerger::withDiscoveredNames(std::vector<LibraryRelation> relations,
                                    const DiscoveryIndex& index, const DirectoryNames& names)
{
    for (LibraryRelation& relation : relations) {
        if (namedByUser(relation, names))
            continue;
        // A discovered name equal to the saved one needs no override, so the relation is left as
        // it is.
        const auto discovered = discoveredNameOf(relation, index);
        if (discovered && *discovered != relation.member()->name())
            relation = relation.withDisplayName(discovered);
    }
    return relations;
}

void RelationMerger::sortByName(std::vector<LibraryRelation>& relations)
{
    // Sorting pairs of lower-cased name and index computes each key once and leaves the relations
    // where they are until the final pass.
    std::vector<std::pair<QString, std::size_t>> keys;
    keys.reserve(relations.size());
    for (std::size_t i = 0; i < relations.size(); ++i)
        keys.emplace_back(relations[i].name().toLower(), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<LibraryRelation> sorted;
    sorted.reserve(relations.size());
    // Each index occurs once in `keys`, so no relation is read after it has been moved from.
    for (const auto& [key, i] : keys)
        sorted.push_back(std::move(relations[i]));
    relations = std::move(sorted);
}

RelationMerger::Connected RelationMerger::connectedOf(const std::vector<LibraryRelation>& relations)
{
    Connected connected;
    for (const LibraryRelation& relation : relations) {
        // Libraries that are only followed add nothing here, so their installations stay in the
        // local list.
        if (!relation.member())
            continue;
        if (hasText(relation.member()->libraryUuid()))
            connected.libraryUuids.insert(*relation.member()->libraryUuid());
        if (const auto host = hostOfAddress(relation.member()->url()))
            connected.hosts.insert(*host);
    }
    return connected;
}

std::vector<DiscoveredPeer>
RelationMerger::visibleLocalPeers(const QList<DiscoveredPeer>& discovered,
                                  const Connected& connected)
{
    std::vector<DiscoveredPeer> visible;
    for (const DiscoveredPeer& peer : discovered) {
        // Either match is enough to hide an installation. The host is compared without the port,
        // so a peer saved at port 8080 also hides an installation on the same host at 8081.
        if (hasText(peer.libraryId) && connected.libraryUuids.contains(*peer.libraryId))
            continue;
        if (connected.hosts.contains(peer.host))
            continue;
        visible.push_back(peer);
    }
    return visible;
}

bool RelationMerger::sameHosts(const std::vector<DiscoveredPeer>& a,
                               const std::vector<DiscoveredPeer>& b)
{
    // Sets drop duplicates, so without this test the lists x, x, y and x, y would count as equal.
    // Order plays no part, and neither does a changed name or library id.
    if (a.size() != b.size())
        return false;
    const auto endpoints = [](const std::vector<DiscoveredPeer>& list) {
        QSet<QString> set;
        for (const DiscoveredPeer& peer : list)
            set.insert(peer.host + QLatin1Char(':') + QString::number(peer.port));
        return set;
    };
    return endpoints(a) == endpoints(b);
}

std::optional<std::vector<LibraryRelation>>
RelationMerger::renamedByDiscovery(const std::vector<LibraryRelation>& relations,
                                   const DiscoveryIndex& index, const DirectoryNames& names)
{
    // The list is copied at the first change only, and `relation` keeps referring to the untouched
    // input. The order is kept, so the caller has to sort again if the new names should decide it.
    std::optional<std::vector<LibraryRelation>> renamed;
    for (std::size_t i = 0; i < relations.size(); ++i) {
        const LibraryRelation& relation = relations[i];
        if (namedByUser(relation, names))
            continue;
        const auto discovered = discoveredNameOf(relation, index);
        if (!discovered || *discovered == relation.member()->name() ||
            *discovered == relation.name())
            continue;
        if (!renamed)
            renamed = relations;
        (*renamed)[i] = relation.withDisplayName(discovered);
    }
    return renamed;
}

std::optional<std::vector<LibraryRelation>>
RelationMerger::renamedByDirectory(const std::vector<LibraryRelation>& relations,
                                   const DirectoryNames& names)
{
    std::optional<std::vector<LibraryRelation>> renamed;
    for (std::size_t i = 0; i < relations.size(); ++i) {
        const LibraryRelation& relation = relations[i];
        if (!relation.follow())
            continue;
        // Same rule as in joinFollows(): a saved peer gives way only to the user's own name, while
        // a library that is only followed may also take the name the hub gave.
        const auto& lookup = relation.member() ? names.customFollowName : names.displayNameFor;
        const auto hubName = lookup ? lookup(relation.nodeId()) : std::nullopt;
        // A missing or empty name from the directory leaves the current one in place.
        if (!hasText(hubName) || *hubName == relation.name())
            continue;
        if (!renamed)
            renamed = relations;
        (*renamed)[i] = relation.withDisplayName(hubName);
    }
    return renamed;
}

std::optional<AddressMove> RelationMerger::addressMoveFor(const NetworkMember& member,
                                                          const DiscoveryIndex& index)
{
    // A peer reached only through its mailbox is saved with a "relay://" address or none.
    const bool relayOnly = hasText(member.url())
                               ? member.url()->startsWith(QLatin1String("relay://"))
                               : member.hasRelayCredentials();
    // Without an address and without relay credentials there is nothing to move from.
    if (!hasText(member.url()) && !relayOnly)
        return std::nullopt;
    const DiscoveredPeer* peer = index.installationFor(member);
    if (!peer)
        return std::nullopt;
    // The index holds only installations with a library id, so dereferencing libraryId is valid
    // here.
    AddressMove move{.peerId = member.id(),
                     .name = member.displayName(),
                     .url = installationUrl(*peer),
                     .libraryId = *peer->libraryId};
    // A relay peer moves as soon as its installation is seen. Otherwise the whole address is
    // compared, so a new host is reported under the same reason as a new port, and an unchanged
    // address gives no move.
    if (relayOnly)
        move.reason = QStringLiteral("relay→LAN");
    else if (move.url != *member.url())
        move.reason = QStringLiteral("port update");
    else
        return std::nullopt;
    return move;
}

nlohmann::ordered_json RelationMerger::peerRecordsOf(const std::vector<LibraryRelation>& relations)
{
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    for (const LibraryRelation& relation : relations) {
        // A library that is only followed has no peer record to rebuild.
        if (!relation.member())
            continue;
        const NetworkMember& m = *relation.member();
        // The relation tells only whether credentials exist, so the word "present" stands in for
        // them. The records can show that a peer has a relay but cannot be used to reach it.
        const nlohmann::ordered_json relayMark =
            m.hasRelayCredentials() ? nlohmann::ordered_json("present") : nlohmann::ordered_json();
        // Any status other than "pending", a missing one included, is written as "accepted".
        const bool pending = m.status() == QLatin1String("pending");
        // Each inner pair starts with a string, which makes the JSON library build an object
        // instead of an array of arrays.
        records.push_back({{"id", m.id()},
                           {"name", m.name().toStdString()},
                           {"url", textOrNull(m.url())},
                           {"library_uuid", textOrNull(m.libraryUuid())},
                           {"ed25519_public_key", textOrNull(m.ed25519PublicKey())},
                           {"status", textOrNull(m.status())},
                           {"connection_status", pending ? "pending" : "accepted"},
                           {"last_seen", textOrNull(m.lastSeen())},
                           {"key_exchange_done", m.keyExchangeDone()},
                           {"relay_url", relayMark},
                           {"mailbox_id", m.mailboxId() ? textOrNull(m.mailboxId()) : relayMark},
                           {"relay_write_token", relayMark},
                           {"display_name", textOrNull(m.caption())}});
    }
    return records;
}

} // namespace vellumora
