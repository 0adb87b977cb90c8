// Which copies switching "owned" takes away or makes: never a borrowed, lent or temporary one.

#include "rules/owned_copies.h"

#include <gtest/gtest.h>

using namespace vellumora;

namespace {

// Checks two rules on lists of copies built from an id, a status and a temporary flag.
// copiesToRemove gets the old and new owned setting and picks the copies to delete, which ids()
// reduces to numbers for comparison. hasOwnCopy says whether a list holds a copy of the user's
// own.
Copy copy(std::optional<std::int64_t> id, const char* status, bool temporary = false)
{
    Copy::Fields f;
    f.id = id;
    f.status = QString::fromLatin1(status);
    f.isTemporary = temporary;
    return Copy(f);
}

QList<std::int64_t> ids(const QList<Copy>& copies)
{
    QList<std::int64_t> out;
    for (const Copy& c : copies)
        out << c.id().value_or(-1);
    return out;
}

TEST(OwnedCopies, UnOwningTakesOnlyTheUsersOwnStoredCopies)
{
    const QList<Copy> copies = {copy(1, "available"),       copy(2, "borrowed"),
                                copy(3, "loaned"),          copy(4, "lent"),
                                copy(5, "available", true), copy(std::nullopt, "available"),
                                copy(7, "damaged"),         copy(8, "lost")};
    // Copy 2 is borrowed, 3 and 4 are lent out, 5 is temporary and the sixth has no id, which
    // leaves 1, 7 and 8.
    EXPECT_EQ(ids(OwnedCopies::copiesToRemove(true, false, copies)),
              (QList<std::int64_t>{1, 7, 8}));
    // Only a switch from on to off removes anything.
    EXPECT_TRUE(OwnedCopies::copiesToRemove(true, true, copies).isEmpty());
    EXPECT_TRUE(OwnedCopies::copiesToRemove(false, false, copies).isEmpty());
    EXPECT_TRUE(OwnedCopies::copiesToRemove(false, true, copies).isEmpty());
}

TEST(OwnedCopies, BorrowedAndTemporaryCopiesAreNotTheUsersOwn)
{
    // A lent copy counts as owned here, although the removal above spares it.
    const struct
    {
        const char* name;
        QList<Copy> copies;
        bool own;
    } cases[] = {
        {"none", {}, false},
        {"borrowed", {copy(1, "borrowed")}, false},
        {"temporary", {copy(1, "available", true)}, false},
        {"borrowed and temporary", {copy(1, "borrowed"), copy(2, "available", true)}, false},
        {"available", {copy(1, "available")}, true},
        {"lent", {copy(1, "loaned")}, true},
        {"damaged beside a borrowed one", {copy(1, "borrowed"), copy(2, "damaged")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OwnedCopies::hasOwnCopy(c.copies), c.own);
    }
}

} // namespace
