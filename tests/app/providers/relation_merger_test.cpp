// The my-network merge on hand-made sources: one relation per library, names, the installations
// that stand for a saved peer (UUID and pinned key, never name or address alone), and what the
// cards make of a relation.

#include "providers/network/relation_card.h"
#include "providers/network/relation_merger.h"

#include <gtest/gtest.h>

#include <QUrl>

using namespace vellumora;
using Json = nlohmann::ordered_json;

namespace {

// Two 64-character keys made of hex letters. The letter b stands for the key pinned on saved peers
// and c for some other key. Letters rather than digits matter, because the upper-case test below
// needs toUpper() to change the text.
const QString kKeyB = QString(64, 'b');
const QString kKeyX = QString(64, 'c');

// Goes through NetworkMember::fromPeer, so tests also exercise the parsing of a peer record. An
// empty optional leaves its field out of the JSON entirely instead of writing a null. The key
// defaults to kKeyB, so a peer without a pinned key has to be asked for with an explicit
// std::nullopt.
NetworkMember savedPeer(std::int64_t id, const char* name, std::optional<QString> uuid = {},
                        std::optional<QString> url = {}, std::optional<QString> key = kKeyB)
{
    Json record{{"id", id}, {"name", name}};
    if (uuid)
        record["library_uuid"] = uuid->toStdString();
    if (url)
        record["url"] = url->toStdString();
    if (key)
        record["ed25519_public_key"] = key->toStdString();
    return NetworkMember::fromPeer(record);
}

// Every follow gets id 1, so tests can tell follows apart only by followedNodeId and status.
HubFollow followOf(const char* nodeId, const char* status = "active")
{
    return HubFollow(HubFollow::Fields{
        .id = 1, .followerNodeId = "me", .followedNodeId = nodeId, .status = status});
}

// Leaving out libraryId or key models an installation that does not announce it, which must then
// fail to match a saved peer by identity.
DiscoveredPeer installation(const char* name, const char* host, qint64 port,
                            std::optional<QString> libraryId = {}, std::optional<QString> key = {})
{
    DiscoveredPeer peer;
    peer.name = name;
    peer.host = host;
    peer.port = port;
    peer.libraryId = std::move(libraryId);
    peer.ed25519PublicKey = std::move(key);
    return peer;
}

Contact contactOf(std::int64_t id, const char* name, const char* type = "borrower")
{
    return Contact(Contact::Fields{.id = id, .type = type, .name = name});
}

// The directory knows hub names for some nodes and the user's own name for one.
DirectoryNames directory(QHash<QString, QString> hubNames = {},
                         QHash<QString, QString> customNames = {})
{
    // The lambdas capture the hashes by value because they are called after this function has
    // returned and its parameters are gone.
    DirectoryNames names;
    names.avatarFor = [](const QString&) { return std::optional<AvatarConfig>(); };
    names.customFollowName = [customNames](const QString& id) -> std::optional<QString> {
        if (customNames.contains(id))
            return customNames.value(id);
        return std::nullopt;
    };
    // The user's own name is looked up before the hub name, so an id present in both hashes yields
    // the custom one. customFollowName above answers for custom names alone, which lets the merger
    // tell a name the user chose from one the hub supplied.
    names.displayNameFor = [hubNames, customNames](const QString& id) -> std::optional<QString> {
        if (customNames.contains(id))
            return customNames.value(id);
        if (hubNames.contains(id))
            return hubNames.value(id);
        return std::nullopt;
    };
    return names;
}

// Keeps the order of the relations, so comparing the result with a literal list checks sorting,
// node ids and names at once.
QStringList namesOf(const std::vector<LibraryRelation>& relations)
{
    QStringList names;
    for (const auto& relation : relations)
        names << relation.nodeId() + "=" + relation.name();
    return names;
}

// Two saved records with the same library UUID become one relation, and a follow joins the member
// whose UUID equals its followed node id.
TEST(RelationMerger, OneRelationPerLibraryJoinedWithItsFollow)
{
    // Runs both input orders of the duplicate: with {3, 7} the winner comes second, with {7, 3} it
    // comes first. Either way ids 1, 3, 7 and 12 reduce to 1, 7 and 12, with 7 at index 1 where U1
    // was first met. Peers 1 and 12 have no UUID and must not be folded into each other.
    for (const auto& order : {std::vector<std::int64_t>{3, 7}, std::vector<std::int64_t>{7, 3}}) {
        SCOPED_TRACE(order.front());
        const auto members = RelationMerger::distinctLibraries(
            {savedPeer(1, "Aubade"), savedPeer(order[0], "Old", "U1"),
             savedPeer(order[1], "New", "U1"), savedPeer(12, "No uuid")});
        ASSERT_EQ(members.size(), 3u);
        EXPECT_EQ(members[1].id(), 7) << "the highest id wins the first place";
    }

    // Member 12 has no UUID, so its relation takes the node id peer_12, the same text as one of
    // the follows. The two must still stay separate entries. The pending follow U9 is listed too,
    // and the expected order runs by displayed name: Chez B, Hub Nine, Impostor, Twelve.
    RelationMerger::Sources sources;
    sources.members = {savedPeer(7, "Library B", "U1"), savedPeer(12, "Twelve")};
    sources.follows = {followOf("U1"), followOf("peer_12"), followOf("U9", "pending")};
    const auto lists = RelationMerger::merge(
        sources, directory({{"U9", "Hub Nine"}, {"peer_12", "Impostor"}}, {{"U1", "Chez B"}}));
    EXPECT_EQ(namesOf(lists.relations),
              (QStringList{"U1=Chez B", "U9=Hub Nine", "peer_12=Impostor", "peer_12=Twelve"}));
    const auto& both = lists.relations[0];
    ASSERT_TRUE(both.member() && both.follow());
    EXPECT_EQ(both.member()->id(), 7);
    // Searches by member id because two relations share the node id peer_12 and the node id alone
    // would not tell which one holds the member.
    for (const auto& relation : lists.relations)
        if (relation.member() && relation.member()->id() == 12)
            EXPECT_FALSE(relation.follow().has_value()) << "a peer_ id never meets a follow";
}

// A discovered name replaces the saved one only if UUID and key both match, with the key compared
// regardless of letter case. A name the user gave to the follow outranks the discovered one.
TEST(RelationMerger, DiscoveryNamesOnlyTheInstallationWithTheSavedUuidAndKey)
{
    const struct
    {
        const char* label;
        DiscoveredPeer seen;
        QHash<QString, QString> custom;
        const char* expected;
    } cases[] = {
        {"uuid and key",
         installation("B at home", "192.168.1.20", 8000, "U1", kKeyB),
         {},
         "B at home"},
        {"key in upper case",
         installation("B at home", "192.168.1.20", 8000, "U1", kKeyB.toUpper()),
         {},
         "B at home"},
        {"the user named the follow",
         installation("B at home", "192.168.1.20", 8000, "U1", kKeyB),
         {{"U1", "Chez B"}},
         "Chez B"},
        {"uuid with another key",
         installation("Evil", "192.168.1.20", 8000, "U1", kKeyX),
         {},
         "Library B"},
        {"uuid without key", installation("Evil", "192.168.1.20", 8000, "U1"), {}, "Library B"},
        {"same host, no uuid", installation("Evil", "192.168.1.20", 8000), {}, "Library B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RelationMerger::Sources sources;
        // The saved address has the same host and port as the installation in every case. This
        // shows that a matching address does not lend its name, and it keeps the installation
        // without a UUID out of the local list.
        sources.members = {savedPeer(7, "Library B", "U1", "http://192.168.1.20:8000")};
        sources.follows = {followOf("U1")};
        sources.discovered = {c.seen};
        const auto lists = RelationMerger::merge(sources, directory({}, c.custom));
        ASSERT_EQ(lists.relations.size(), 1u);
        EXPECT_EQ(lists.relations[0].name(), c.expected);
        // Being left out of the local list needs less than renaming does: a matching UUID or host
        // is enough, even when the key differs and the name is refused.
        EXPECT_TRUE(lists.localPeers.empty()) << "a saved UUID or host is not listed as local";
        // The 3 s look renames the same way.
        const auto unnamed = RelationMerger::merge(
            {.members = sources.members, .follows = sources.follows}, directory());
        // Second path to the same result: merge without any discovered peers, then apply the
        // discovery index to the finished relations.
        const DiscoveryIndex index(sources.discovered);
        const auto renamed =
            RelationMerger::renamedByDiscovery(unnamed.relations, index, directory({}, c.custom));
        // An empty result means nothing was renamed, so the earlier relations stand. They were
        // merged with an empty directory, so in the case with a custom name they still read
        // "Library B": renamedByDiscovery sees the custom name and leaves the relation as it was,
        // rather than applying "B at home".
        EXPECT_EQ(renamed ? (*renamed)[0].name() : unnamed.relations[0].name(),
                  c.custom.isEmpty() ? c.expected : "Library B");
    }
}

// Covers what remains as a local installation once saved libraries are removed, which contacts
// count as borrowers, and how both lists are ordered.
TEST(RelationMerger, LocalInstallationsListsBorrowersAndOrder)
{
    RelationMerger::Sources sources;
    sources.contacts = {contactOf(1, "smith"), contactOf(2, "Library desk", "library"),
                        contactOf(3, "Adams")};
    // Peer 1 can be recognised only by its UUID, since its address is a relay one. Peer 2 has no
    // UUID and can be recognised only by its host.
    sources.members = {savedPeer(1, "zeta", "U1", "relay://mbx"),
                       savedPeer(2, "Alpha", {}, "http://10.0.0.5:8000")};
    // No directory name exists for this node, so the relation falls back to an ellipsis and the
    // last eight characters of the id: 0123456789abcdef becomes …89abcdef.
    sources.follows = {followOf("0123456789abcdef")};
    sources.discovered = {installation("Known uuid", "10.0.0.9", 8000, "U1"),
                          installation("Known host", "10.0.0.5", 9000, "U7"),
                          installation("D", "10.0.0.8", 8000, "U8"),
                          installation("No id", "10.0.0.11", 8000)};
    const auto lists = RelationMerger::merge(sources, directory());
    QStringList local;
    for (const auto& peer : lists.localPeers)
        local << peer.name;
    EXPECT_EQ(local, (QStringList{"D", "No id"}));
    EXPECT_EQ(namesOf(lists.relations),
              (QStringList{"peer_2=Alpha", "U1=zeta", "0123456789abcdef=…89abcdef"}));
    // The contact of type "library" is not a borrower, so two of the three contacts remain. The
    // assertion stops the test before the indexing below could run past the end.
    ASSERT_EQ(lists.borrowers.size(), 2u);
    EXPECT_EQ(lists.borrowers[0].name(), "Adams");
    EXPECT_EQ(lists.borrowers[1].name(), "smith");

    // sameHosts ignores the order of the lists but not the port: the reversed copy counts as
    // equal, and changing one port from 8000 to 8001 makes it differ.
    auto more = lists.localPeers;
    std::reverse(more.begin(), more.end());
    EXPECT_TRUE(RelationMerger::sameHosts(lists.localPeers, more));
    more[0].port = 8001;
    EXPECT_FALSE(RelationMerger::sameHosts(lists.localPeers, more));
}

// addressMoveFor proposes a new address for a saved peer only when a discovered installation has
// both its UUID and its pinned key. If either is missing on the saved side or differs on the seen
// side, there is no move.
TEST(RelationMerger, AddressMovesOnlyTowardsTheInstallationHoldingThePinnedKey)
{
    const struct
    {
        const char* label;
        NetworkMember member;
        // May hold several installations with the same UUID. In the case where the one with the
        // other key comes first, the search has to go on past it to the second entry instead of
        // giving up at the first UUID match.
        QList<DiscoveredPeer> seen;
        std::optional<QString> url;
        const char* reason;
    } cases[] = {
        {"relay peer seen with its uuid and key",
         savedPeer(4, "B", "U1", "relay://mbx"),
         {installation("B", "192.168.1.20", 8000, "U1", kKeyB)},
         "http://192.168.1.20:8000",
         "relay→LAN"},
        {"mailbox only, no address",
         NetworkMember::fromPeer({{"id", 4},
                                  {"name", "B"},
                                  {"library_uuid", "U1"},
                                  {"ed25519_public_key", kKeyB.toStdString()},
                                  {"relay_url", "https://r"},
                                  {"mailbox_id", "m"},
                                  {"has_relay_write_token", true}}),
         {installation("B", "192.168.1.20", 8000, "U1", kKeyB)},
         "http://192.168.1.20:8000",
         "relay→LAN"},
        {"no address and no mailbox",
         savedPeer(4, "B", "U1"),
         {installation("B", "192.168.1.20", 8000, "U1", kKeyB)},
         std::nullopt,
         ""},
        {"the impostor first, the real one after",
         savedPeer(4, "B", "U1", "relay://mbx"),
         {installation("B", "127.0.0.3", 8000, "U1", kKeyX),
          installation("B", "192.168.1.20", 8000, "U1", kKeyB)},
         "http://192.168.1.20:8000",
         "relay→LAN"},
        {"new port",
         savedPeer(4, "B", "U1", "http://192.168.1.20:8000"),
         {installation("B", "192.168.1.20", 8123, "U1", kKeyB)},
         "http://192.168.1.20:8123",
         "port update"},
        {"same address",
         savedPeer(4, "B", "U1", "http://192.168.1.20:8000"),
         {installation("B", "192.168.1.20", 8000, "U1", kKeyB)},
         std::nullopt,
         ""},
        {"name only",
         savedPeer(4, "B", "U1", "relay://mbx"),
         {installation("B", "127.0.0.3", 8000)},
         std::nullopt,
         ""},
        {"uuid with another key",
         savedPeer(4, "B", "U1", "relay://mbx"),
         {installation("B", "127.0.0.3", 8000, "U1", kKeyX)},
         std::nullopt,
         ""},
        {"saved without key",
         savedPeer(4, "B", "U1", "relay://mbx", std::nullopt),
         {installation("B", "127.0.0.3", 8000, "U1", kKeyB)},
         std::nullopt,
         ""},
        {"saved without uuid",
         savedPeer(4, "B", {}, "http://192.168.1.20:8000"),
         {installation("B", "192.168.1.20", 8123, "U1", kKeyB)},
         std::nullopt,
         ""},
        {"ipv6 host",
         savedPeer(4, "B", "U1", "relay://mbx"),
         {installation("B", "fe80::1", 8000, "U1", kKeyB)},
         "http://[fe80::1]:8000",
         "relay→LAN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const DiscoveryIndex index(c.seen);
        const auto move = RelationMerger::addressMoveFor(c.member, index);
        // Both sides must agree on whether there is a move. This also makes it valid to
        // dereference c.url after the check below, since a move then implies an expected URL.
        ASSERT_EQ(move.has_value(), c.url.has_value());
        if (!move)
            continue;
        EXPECT_EQ(move->url, *c.url);
        EXPECT_EQ(move->reason, c.reason);
        // Every case that expects a move uses peer 4 and library U1, so these values can be fixed
        // here.
        EXPECT_EQ(move->peerId, 4);
        EXPECT_EQ(move->libraryId, "U1");
    }
}

// Turns a record into a member, merges it, writes the relations back as peer records and parses
// those again. Identity, address, pinned key, status, relay credentials and caption have to
// survive the trip.
TEST(RelationMerger, PeerRecordsRebuiltFromTheRelationsReadBackAsTheSameMembers)
{
    Json record{{"id", 5},
                {"name", "Library B"},
                {"url", "relay://mbx"},
                {"library_uuid", "U1"},
                {"ed25519_public_key", kKeyB.toStdString()},
                {"connection_status", "pending"},
                {"relay_url", "https://relay.example"},
                {"mailbox_id", "mbx"},
                {"has_relay_write_token", true},
                {"relay_write_token_invalid_at", "2026-01-01"},
                {"display_name", "Aunt's"},
                {"avatar_config", {{"style", "bottts"}, {"seed", "x"}}}};
    const auto lists = RelationMerger::merge(
        {.members = {NetworkMember::fromPeer(record)}, .follows = {followOf("U1")}}, directory());
    const Json rebuilt = RelationMerger::peerRecordsOf(lists.relations);
    // The relation also carries a follow, yet it yields exactly one record, the one for its
    // member.
    ASSERT_EQ(rebuilt.size(), 1u);
    const NetworkMember again = NetworkMember::fromPeer(rebuilt[0]);
    const NetworkMember& before = *lists.relations[0].member();
    EXPECT_EQ(again.id(), before.id());
    EXPECT_EQ(again.url(), before.url());
    EXPECT_EQ(again.libraryUuid(), before.libraryUuid());
    EXPECT_EQ(again.ed25519PublicKey(), before.ed25519PublicKey()) << "the pin survives";
    EXPECT_EQ(again.status(), "pending");
    EXPECT_TRUE(again.hasRelayCredentials());
    // The caption comes from display_name, not from the name "Library B".
    EXPECT_EQ(again.caption(), "Aunt's");
    // Not everything is carried over: the source record has an avatar and a
    // relay_write_token_invalid_at value, but the member read back has no avatar and does not
    // report a stale connection.
    EXPECT_FALSE(again.avatarConfig().has_value());
    EXPECT_FALSE(again.hasStaleConnection());
}

// The node id is taken as given and not derived from the member or follow, so a test that needs
// them to agree has to pass the same id itself.
LibraryRelation relationWith(std::optional<NetworkMember> member, std::optional<HubFollow> follow,
                             QString nodeId = "U1")
{
    return LibraryRelation(
        {.nodeId = std::move(nodeId), .member = std::move(member), .follow = std::move(follow)});
}

// A member alone is "direct", a follow alone is "following", and the two together are "both". The
// mark and the tap route depend on more than the kind, as the rows with the same kind show.
TEST(RelationCard, KindMarkAndTapRoute)
{
    const auto relayPeer = NetworkMember::fromPeer({{"id", 4},
                                                    {"name", "Relay B"},
                                                    {"url", "relay://mbx"},
                                                    {"relay_url", "https://r"},
                                                    {"mailbox_id", "mbx"},
                                                    {"has_relay_write_token", true},
                                                    {"display_name", "Mum"}});
    const auto noUrl = savedPeer(6, "Quiet");
    const struct
    {
        const char* label;
        LibraryRelation relation;
        // Three states: reachable, not reachable, and empty for not yet known, which shows as
        // "probing". False does not always mean "offline": a relay member, or a member with an
        // active follow, shows "relay" instead.
        std::optional<bool> reachable;
        const char* kindKey;
        // Written as 0xAARRGGBB, the layout of QColor::rgba(), so the leading FF is full opacity.
        QRgb colour;
        const char* mark;
        // An active follow opens the directory even when the member has no URL. A pending follow
        // does not, and goes to the details page with id 0 because it has no member. The node id
        // is percent-encoded: "a b/c" becomes a%20b%2Fc, as a raw slash would split it into two
        // path segments.
        QString location;
    } cases[] = {
        {"relay member", relationWith(relayPeer, {}), false, "peer_type_direct", 0xFF2196F3,
         "relay", "/peers/4/books"},
        {"member without url, active follow", relationWith(noUrl, followOf("U1")), false,
         "peer_type_both", 0xFF009688, "relay", "/directory/" + QString("U1")},
        {"member without url or relay", relationWith(noUrl, {}), false, "peer_type_direct",
         0xFF2196F3, "offline", "/peers/6/details"},
        {"pending follow", relationWith({}, followOf("a b/c", "pending"), "a b/c"), std::nullopt,
         "peer_type_following", 0xFF673AB7, "probing", "/peers/0/details"},
        {"active follow, encoded", relationWith({}, followOf("a b/c"), "a b/c"), true,
         "peer_type_following", 0xFF673AB7, "online", "/directory/a%20b%2Fc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const RelationKind kind = relationKind(c.relation);
        EXPECT_EQ(relationKindLabelKey(kind), c.kindKey);
        EXPECT_EQ(relationKindColor(kind).rgba(), c.colour);
        EXPECT_EQ(reachabilityMarkName(reachabilityMark(c.relation, c.reachable)), c.mark);
        const RelationRoute route = relationTapRoute(c.relation);
        EXPECT_EQ(route.location, c.location);
        // Details routes hand over the whole LibraryRelation, so the id 0 in the path need not
        // identify anything. Only the type is checked here, not the content.
        if (route.location.endsWith("/details"))
            EXPECT_EQ(route.extra.metaType(), QMetaType::fromType<LibraryRelation>());
    }
    // The books route passes a map instead of the relation. The member record has no UUID, so the
    // U1 found under nodeId is the relation's own id, set by relationWith.
    const QVariantMap extra = relationTapRoute(relationWith(relayPeer, {})).extra.toMap();
    EXPECT_EQ(extra.value("url").toString(), "relay://mbx");
    EXPECT_TRUE(extra.value("hasRelayCredentials").toBool());
    EXPECT_EQ(extra.value("caption").toString(), "Mum");
    EXPECT_EQ(extra.value("nodeId").toString(), "U1");
}

// The second argument is an avatar offered from outside the relation. The relation's own hub
// avatar comes before it, and initials built from the name are the last resort.
TEST(RelationCard, AvatarFallsBackToInitialsOfTheName)
{
    const AvatarConfig mascot(AvatarConfig::Fields{.style = "zorbel", .seed = "m"});
    const AvatarConfig bottts(AvatarConfig::Fields{.style = "bottts", .seed = "robot"});
    const auto named = relationWith(savedPeer(2, "Moulin"), {});
    EXPECT_EQ(relationAvatar(named, std::nullopt).style(), "initials");
    EXPECT_EQ(relationAvatar(named, std::nullopt).seed(), "Moulin");
    // An offered avatar in the "zorbel" style is refused and initials are used, while the "bottts"
    // one on the next line is accepted.
    EXPECT_EQ(relationAvatar(named, mascot).style(), "initials") << "the mascot is not theirs";
    EXPECT_EQ(relationAvatar(named, bottts).style(), "bottts");
    EXPECT_TRUE(relationAvatarUrl(named, bottts).contains("size=144"));
    const auto withHub =
        LibraryRelation({.nodeId = "U1", .follow = followOf("U1"), .hubAvatarConfig = bottts});
    EXPECT_EQ(relationAvatar(withHub, mascot).seed(), "robot") << "the relation's own first";

    EXPECT_EQ(relationInitial(named), "M");
    // A null name must still give something to draw, hence the question mark.
    EXPECT_EQ(relationInitial(LibraryRelation({.nodeId = "x", .displayName = QString()})), "?");
    // Upper-casing has to work beyond ASCII: é becomes É.
    EXPECT_EQ(relationInitial(LibraryRelation({.nodeId = "x", .displayName = "éole"})), "É");
    // The emoji takes two UTF-16 units in a QString (D83D DCDA), so the initial must be cut by
    // code point; taking the first QChar would leave half a surrogate pair.
    EXPECT_EQ(relationInitial(LibraryRelation({.nodeId = "x", .displayName = "📚 Club"})), "📚");
}

} // namespace
