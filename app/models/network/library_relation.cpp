/*
 * Answers the display questions about a merged library from its optional parts, and makes changed
 * copies without touching the original.
 */
#include "models/network/library_relation.h"

namespace vellumora {

QString LibraryRelation::name() const
{
    if (f_.displayName) {
        return *f_.displayName;
    }
    if (f_.member) {
        return f_.member->displayName();
    }
    if (f_.nodeId.size() < 8) {
        return f_.nodeId;
    }
    // "abcdefghij" becomes "…cdefghij".
    return QChar(0x2026) + f_.nodeId.right(8);
}

bool LibraryRelation::canBrowseCatalog() const
{
    // Either link is enough: a pending follow does not block browsing when there is a member.
    return (f_.follow && f_.follow->status() == QLatin1String("active")) || f_.member.has_value();
}

std::optional<QString> LibraryRelation::caption() const
{
    return f_.member ? f_.member->caption() : std::nullopt;
}

bool LibraryRelation::hasCaption() const
{
    // A present but empty caption counts as none.
    const auto c = caption();
    return c && !c->isEmpty();
}

LibraryRelation LibraryRelation::withDisplayName(std::optional<QString> displayName) const
{
    // Passing none removes the override, so name() falls back to the member or node id.
    Fields f = f_;
    f.displayName = std::move(displayName);
    return LibraryRelation(std::move(f));
}

LibraryRelation LibraryRelation::withHubAvatarConfig(std::optional<AvatarConfig> avatar) const
{
    Fields f = f_;
    f.hubAvatarConfig = std::move(avatar);
    return LibraryRelation(std::move(f));
}

} // namespace vellumora
