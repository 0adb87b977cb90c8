// The grouping of the book list's view by collection: which collection a book falls in, the
// groups of the shown books in their order, and what a group's stack shows.

#include "rules/collection_groups.h"
#include "support/sample_book.h"

#include <gtest/gtest.h>

#include <map>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Checks how shown books are put into groups by collection, and what one group displays. The table
// test builds books, collections and member lists from short ids and names, finds each book's
// collection with collectionOfEachBook, hands that to groupBooksByCollection, and turns the groups
// into one line of text to compare. Three kinds of number meet here: book ids start at 1,
// positions index the loaded list from 0, and a collection index follows the given collection
// order, negative for none. The second test builds one group by hand for the cover and ownership
// figures.
Collection collectionNamed(const QString& name)
{
    Collection::Fields f;
    f.id = QStringLiteral("id-") + name;
    f.name = name;
    return Collection(f);
}

// Books 1…n titled "b1"…; a book of id 0 is one without id.
QList<Book> groupingBooks(const std::vector<int>& ids)
{
    QList<Book> books;
    for (const int id : ids) {
        Book::Fields f;
        if (id != 0)
            f.id = id;
        // A book without id gets the title "b0", so it would be visible in the text if it landed
        // in a group.
        f.title = QStringLiteral("b%1").arg(id);
        books << Book(f);
    }
    return books;
}

// "A:b2,b1 | -:b3": each group, its collection's name (or "-") and its books' titles.
QString groupingText(const QList<Book>& books, const QList<Collection>& collections,
                     const std::vector<CollectionGroup>& groups)
{
    QStringList out;
    for (const CollectionGroup& group : groups) {
        QStringList titles;
        // A group holds positions in the whole loaded list, neither ids nor places in the shown
        // list.
        for (const int position : group.books)
            titles << books[position].title();
        // The sign is tested before the collection is looked up, because a negative index must not
        // reach the list.
        out << (group.collection < 0 ? QStringLiteral("-") : collections[group.collection].name()) +
                   QLatin1Char(':') + titles.join(QLatin1Char(','));
    }
    // Without groups this gives an empty string, which is what the last case of the table expects.
    return out.join(QStringLiteral(" | "));
}

struct GroupingCase
{
    const char* what;
    std::vector<int> books;                      // the loaded list, by id (0: no id)
    std::vector<int> shown;                      // positions shown, in order
    // std::map hands out its entries by name, so the member lists arrive alphabetically whatever
    // the collections' order is. That is why the order has a field of its own.
    std::map<QString, std::vector<int>> members; // collection name → member ids, in order
    std::vector<QString> order;                  // the collections, in their order
    const char* groups;
};

std::vector<GroupingCase> groupingCases()
{
    // In the second case book 2 is in A and B; with B first, B takes it and A, left empty, gives
    // no group. In the fourth, the positions 3, 0, 2, 1 show b4, b1, b3, b2: b2 moves ahead into
    // A's group, and the others follow one by one in that order.
    return {
        {"a book in two collections goes to the first",
         {1, 2},
         {0, 1},
         {{"A", {2}}, {"B", {1, 2}}},
         {"A", "B"},
         "A:b2 | B:b1"},
        {"the collections' order decides, not the members' lists",
         {1, 2},
         {0, 1},
         {{"A", {2}}, {"B", {1, 2}}},
         {"B", "A"},
         "B:b1,b2"},
        {"a collection without a shown book gives no group",
         {1, 2, 3},
         {0, 2},
         {{"A", {2}}, {"B", {3}}},
         {"A", "B"},
         "B:b3 | -:b1"},
        {"books in no collection come alone after the collections, in the shown order",
         {1, 2, 3, 4},
         {3, 0, 2, 1},
         {{"A", {2}}},
         {"A"},
         "A:b2 | -:b4 | -:b1 | -:b3"},
        {"a group keeps the shown order, not the members' order",
         {1, 2, 3},
         {2, 0, 1},
         {{"A", {1, 2, 3}}},
         {"A"},
         "A:b3,b1,b2"},
        {"a book without id is left out", {1, 0, 2}, {0, 1, 2}, {{"A", {1}}}, {"A"}, "A:b1 | -:b2"},
        {"members of a collection not in the list are ignored",
         {1, 2},
         {0, 1},
         {{"A", {1}}, {"Gone", {2}}},
         {"A"},
         "A:b1 | -:b2"},
        {"nothing shown, no group", {1, 2}, {}, {{"A", {1, 2}}}, {"A"}, ""},
    };
}

} // namespace

TEST(CollectionGrouping, GroupsTheShownBooksByTheirFirstCollection)
{
    for (const GroupingCase& c : groupingCases()) {
        const QList<Book> books = groupingBooks(c.books);
        QList<Collection> collections;
        for (const QString& name : c.order)
            collections << collectionNamed(name);
        QList<CollectionMembers> members;
        for (const auto& [name, ids] : c.members) {
            // Members are tied to a collection by id, so this must be built just as
            // collectionNamed builds it. "Gone" gets members but no collection, so its id matches
            // nothing.
            CollectionMembers m{QStringLiteral("id-") + name, {}};
            for (const int id : ids)
                m.bookIds << id;
            members << m;
        }
        // This is worked out for the whole loaded list, shown or not, so the shown positions can
        // index it directly.
        const std::vector<int> of = collectionOfEachBook(books, collections, members);
        // The number of collections is passed along because the result above holds indexes, not
        // the collections themselves.
        const auto groups = groupBooksByCollection(c.shown, of, int(collections.size()));
        EXPECT_EQ(groupingText(books, collections, groups), QString::fromLatin1(c.groups))
            << c.what;
    }
}

TEST(CollectionGrouping, AStackShowsTheFirstFourCoversToDisplayAndCountsTheOwned)
{
    QList<Book> books;
    const auto add = [&books](std::optional<QString> cover, std::optional<QString> isbn,
                              bool owned) {
        Book::Fields f;
        // The size is read before the book is appended, so ids run from 1 while positions run from
        // 0.
        f.id = books.size() + 1;
        f.title = QStringLiteral("t");
        f.storedCoverUrl = std::move(cover);
        f.isbn = std::move(isbn);
        f.owned = owned;
        books << Book(f);
    };
    add(std::nullopt, std::nullopt, true);                     // nothing to show
    add(QStringLiteral("/covers/a.jpg"), std::nullopt, false); // stored
    add(std::nullopt, QStringLiteral("9780441172719"), true);  // the ISBN's
    add(QStringLiteral("/covers/b.jpg"), std::nullopt, true);
    add(QStringLiteral("/covers/c.jpg"), std::nullopt, false);
    add(QStringLiteral("/covers/d.jpg"), std::nullopt, true); // a fifth: not drawn
    // The first value is the collection index, the list holds the positions of all six books.
    CollectionGroup group{0, {0, 1, 2, 3, 4, 5}};

    const QStringList covers = stackCoverUrls(books, group);
    // Fatal on purpose: the lines below index up to 3.
    ASSERT_EQ(covers.size(), 4);
    EXPECT_EQ(covers[0], "/covers/a.jpg");
    // The first book has no cover and is skipped, so the ISBN's cover comes second. Only the ISBN
    // within the address is checked, not the address's form.
    EXPECT_TRUE(covers[1].contains("9780441172719")) << covers[1].toStdString();
    EXPECT_EQ(covers[2], "/covers/b.jpg");
    EXPECT_EQ(covers[3], "/covers/c.jpg");
    // Counted over all six books, not the four covers drawn: the first, third, fourth and sixth
    // are owned, including the one without a cover and the one left undrawn.
    EXPECT_EQ(ownedCount(books, group), 4);

    // A group with no cover at all gives an empty list, not a blank entry.
    EXPECT_TRUE(stackCoverUrls(books, CollectionGroup{0, {0}}).isEmpty());
}
