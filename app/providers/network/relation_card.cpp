/*
 * Derives what a library's card shows and where it leads from its relation, which may hold a
 * member, a follow or both. The functions keep no state and work only from their arguments. A tap
 * prefers the member's catalogue, then the directory page of an active follow, and ends at the
 * details route when neither applies.
 */
#include "providers/network/relation_card.h"

#include <QUrl>
#include <QVariantMap>

namespace vellumora {

namespace {

constexpr int kCardAvatarSize = 36;

// True only with both a member and an address, which lets relationTapRoute dereference the two
// without further checks.
bool hasUrl(const LibraryRelation& relation)
{
    return relation.member() && relation.member()->catalogueAddress();
}

} // namespace

RelationKind relationKind(const LibraryRelation& relation)
{
    // Both has to be tested first, since either half alone would also fit a single kind. A
    // relation with neither half ends as Following.
    if (relation.member() && relation.follow())
        return RelationKind::Both;
    return relation.member() ? RelationKind::Direct : RelationKind::Following;
}

QString relationKindLabelKey(RelationKind kind)
{
    switch (kind) {
    case RelationKind::Both:
        return QStringLiteral("peer_type_both");
    case RelationKind::Direct:
        return QStringLiteral("peer_type_direct");
    case RelationKind::Following:
        break;
    }
    return QStringLiteral("peer_type_following");
}

QColor relationKindColor(RelationKind kind)
{
    switch (kind) {
    case RelationKind::Both:
        // QColor built from an RGB number ignores the top byte, so changing FF here would not make
        // the colour transparent.
        return QColor(0xFF009688);
    case RelationKind::Direct:
        return QColor(0xFF2196F3);
    case RelationKind::Following:
        break;
    }
    return QColor(0xFF673AB7);
}

ReachabilityMark reachabilityMark(const LibraryRelation& relation, std::optional<bool> reachable)
{
    // No value means that no probe result is there yet, which differs from a probe that failed.
    if (!reachable)
        return ReachabilityMark::Probing;
    if (*reachable)
        return ReachabilityMark::Online;
    // Any follow counts here, whatever its status, while the tap route asks for an active one.
    const bool relayed = (relation.member() && relation.member()->hasRelayCredentials()) ||
                         relation.follow().has_value();
    return relayed ? ReachabilityMark::Relay : ReachabilityMark::Offline;
}

QString reachabilityMarkName(ReachabilityMark mark)
{
    switch (mark) {
    case ReachabilityMark::Online:
        return QStringLiteral("online");
    case ReachabilityMark::Relay:
        return QStringLiteral("relay");
    case ReachabilityMark::Offline:
        return QStringLiteral("offline");
    case ReachabilityMark::Probing:
        break;
    }
    return QStringLiteral("probing");
}

AvatarConfig relationAvatar(const LibraryRelation& relation,
                            const std::optional<AvatarConfig>& directoryAvatar)
{
    std::optional<AvatarConfig> chosen;
    if (relation.member() && relation.member()->avatarConfig())
        chosen = relation.member()->avatarConfig();
    else if (relation.hubAvatarConfig())
        chosen = relation.hubAvatarConfig();
    else
        chosen = directoryAvatar;
    // Tested after the choice is made: a member's avatar of this kind gives initials and does not
    // fall back to the hub's or the directory's. The name as seed ties the picture to the
    // library's name.
    if (!chosen || chosen->isZorbel())
        return AvatarConfig(AvatarConfig::Fields{.style = QStringLiteral("initials"),
                                                 .eyes = QStringLiteral("default"),
                                                 .eyebrows = QStringLiteral("default"),
                                                 .seed = relation.name()});
    return *chosen;
}

QString relationAvatarUrl(const LibraryRelation& relation,
                          const std::optional<AvatarConfig>& directoryAvatar)
{
    // Passes 36 * 2 = 72, twice the card's avatar size.
    return relationAvatar(relation, directoryAvatar).toUrl(kCardAvatarSize * 2);
}

QString relationInitial(const LibraryRelation& relation)
{
    const QString name = relation.name();
    if (name.isEmpty())
        return QStringLiteral("?");
    // A character outside the basic plane, such as an emoji, takes two QChars; cutting after the
    // first would leave half a character. Upper-casing may lengthen the result: "ß" gives "SS".
    const int length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

RelationRoute relationTapRoute(const LibraryRelation& relation)
{
    if (hasUrl(relation)) {
        const NetworkMember& member = *relation.member();
        // The caption key is present even without a caption, then with an invalid QVariant.
        const QVariantMap extra{
            {QStringLiteral("id"), qint64(member.id())},
            {QStringLiteral("name"), relation.name()},
            {QStringLiteral("url"), *member.catalogueAddress()},
            {QStringLiteral("hasRelayCredentials"), member.hasRelayCredentials()},
            {QStringLiteral("nodeId"), relation.nodeId()},
            {QStringLiteral("caption"),
             member.caption() ? QVariant(*member.caption()) : QVariant()}};
        return {QStringLiteral("/peers/%1/books").arg(member.id()), extra};
    }
    // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb".
    if (relation.follow() && relation.follow()->status() == QLatin1String("active"))
        return {QStringLiteral("/directory/") +
                    QString::fromLatin1(QUrl::toPercentEncoding(relation.nodeId())),
                {}};
    return relationDetailsRoute(relation);
}

RelationRoute relationDetailsRoute(const LibraryRelation& relation)
{
    // Without a member the path carries id 0, so the relation passed along is what identifies the
    // library.
    const qint64 id = relation.member() ? relation.member()->id() : 0;
    return {QStringLiteral("/peers/%1/details").arg(id), QVariant::fromValue(relation)};
}

} // namespace vellumora
