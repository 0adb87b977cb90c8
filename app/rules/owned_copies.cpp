/*
 * Decides from the status and the temporary flag which copies go with ownership and whether one of
 * them is the user's own.
 */
#include "rules/owned_copies.h"

namespace vellumora::OwnedCopies {

namespace {

bool isBorrowed(const Copy& copy)
{
    return copy.status() == QLatin1String("borrowed");
}

bool isLent(const Copy& copy)
{
    return copy.status() == QLatin1String("loaned") || copy.status() == QLatin1String("lent");
}

} // namespace

QList<Copy> copiesToRemove(bool ownedBefore, bool ownedNow, const QList<Copy>& copies)
{
    QList<Copy> removed;
    if (!ownedBefore || ownedNow)
        return removed;
    for (const Copy& copy : copies) {
        // Lent copies stay here, although hasOwnCopy() counts them as the user's own.
        if (!copy.id() || copy.isTemporary() || isBorrowed(copy) || isLent(copy))
            continue;
        removed.append(copy);
    }
    return removed;
}

bool hasOwnCopy(const QList<Copy>& copies)
{
    for (const Copy& copy : copies) {
        if (!copy.isTemporary() && !isBorrowed(copy))
            return true;
    }
    // An empty list ends here too.
    return false;
}

} // namespace vellumora::OwnedCopies
