// The book list's view by collection over the real core: it follows its two settings, groups
// the shown books (a book of two collections under the first, books in none alone after the
// stacks), regroups a search without reading again, opens a group's sheet, and reads the
// memberships one at a time however often it is asked.

#include "app/ui/collections/collection_groups_fixture.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class CollectionGroups : public CollectionGroupsTest
{
};

INSTANTIATE_TEST_SUITE_P(Bridge, CollectionGroups, ::testing::Values(true), modeName);

} // namespace

TEST_P(CollectionGroups, TheViewFollowsBothSettings)
{
    sagaLibrary();
    auto list = bookList(); // the module is off
    EXPECT_EQ(list->viewMode(), "coverGrid");

    collectionsOn();
    EXPECT_EQ(list->viewMode(), "groupedCollections");
    waitUntil([&] { return list->groupReadsDone() == 1; });
    EXPECT_EQ(tiles(*list), (QStringList{"Saga (7)", "Duo (1)", "book: Zed"}));

    awaitTask(settings->setGroupByCollections(false));
    EXPECT_EQ(list->viewMode(), "coverGrid");
    awaitTask(settings->setGroupByCollections(true));
    EXPECT_EQ(list->viewMode(), "groupedCollections");
    collectionsOn(false);
    EXPECT_EQ(list->viewMode(), "coverGrid");

    // The toolbar's own views leave it; only the settings bring it back.
    collectionsOn();
    list->setViewMode("list");
    EXPECT_EQ(list->viewMode(), "list");
    list->setViewMode("groupedCollections");
    EXPECT_EQ(list->viewMode(), "coverGrid");
}

TEST_P(CollectionGroups, StartsGroupedAndRegroupsEachFilterWithoutReadingAgain)
{
    sagaLibrary();
    collectionsOn();
    auto list = bookList();
    EXPECT_EQ(list->viewMode(), "groupedCollections");
    waitUntil([&] { return list->groupReadsDone() == 1 && !list->isLoadingGroups(); });
    ASSERT_EQ(tiles(*list), (QStringList{"Saga (7)", "Duo (1)", "book: Zed"}));

    const QModelIndex stack = list->groups()->index(0);
    EXPECT_EQ(stack.data(CollectionGroupsModel::CoversRole).toStringList().size(), 4);
    EXPECT_EQ(stack.data(CollectionGroupsModel::OwnedCountRole).toInt(), 7);
    EXPECT_EQ(stack.data(CollectionGroupsModel::AccessibleRole).toString(),
              "Saga, 7 books. " + tr("collection_group_tap_hint"));
    EXPECT_EQ(stack.data(CollectionGroupsModel::ToolTipRole).toString(), "Saga\n7 books - 7 owned");

    // A search regroups at once from the memberships already read.
    list->setSearchQuery(QStringLiteral("zoe"));
    EXPECT_EQ(tiles(*list), (QStringList{"Saga (1)", "Duo (1)", "book: Zed"}));
    list->setSearchQuery(QStringLiteral("Beta"));
    EXPECT_EQ(tiles(*list), (QStringList{"Duo (1)"}));
    list->setSearchQuery(QString());
    EXPECT_EQ(list->groups()->count(), 3);
    EXPECT_EQ(list->groupReadsDone(), 1);

    // A new load reads them again, once.
    awaitTask(list->fetchBooks());
    waitUntil([&] { return list->groupReadsDone() == 2; });
    EXPECT_EQ(list->groupReadsDone(), 2);
}

TEST_P(CollectionGroups, AStackOpensItsSheetAndALoneBookItsPage)
{
    sagaLibrary();
    collectionsOn();
    auto list = bookList();
    waitUntil([&] { return list->groupReadsDone() == 1; });

    CollectionGroupSheet* sheet = list->groupSheet();
    list->openGroup(0);
    ASSERT_TRUE(sheet->isOpen());
    EXPECT_EQ(sheet->name(), "Saga");
    EXPECT_TRUE(sheet->hasCollection());
    EXPECT_EQ(sheet->countLine(), "7 owned  -  7 books");
    ASSERT_EQ(sheet->books()->count(), 7);
    // The group's books in the list's order (by author): the strip and the tiles follow it.
    EXPECT_EQ(sheet->books()->index(0).data(CollectionGroupBooksModel::AccessibleRole).toString(),
              "Alpha, Zoe Alpha");
    EXPECT_EQ(sheet->books()->index(1).data(CollectionGroupBooksModel::AccessibleRole).toString(),
              "Saga 1, Ada B");
    sheet->chooseBook(2);
    EXPECT_FALSE(sheet->isOpen());

    // Dismissed, a second group's sheet replaces it; a group without collection has no page.
    list->openGroup(1);
    ASSERT_TRUE(sheet->isOpen());
    EXPECT_EQ(sheet->name(), "Duo");
    sheet->dismiss();
    EXPECT_FALSE(sheet->isOpen());

    list->openGroup(2); // Zed, alone: no sheet (its page would open through the router)
    EXPECT_FALSE(sheet->isOpen());
}

TEST_P(CollectionGroups, ReadsTheMembershipsOneAtATime)
{
    sagaLibrary();
    collectionsOn();
    auto list = bookList();
    waitUntil([&] { return list->groupReadsDone() == 1 && !list->isLoadingGroups(); });
    for (int i = 0; i < 5; ++i)
        list->refreshCollectionGroups();
    waitUntil([&] { return list->groupReadsDone() == 3; });
    pauseFor(100);
    EXPECT_EQ(list->groupReadsDone(), 3);

    // A collection deleted meanwhile leaves the groups at the next read.
    const QList<Collection> all = awaitTask(collections->getCollections());
    awaitTask(collections->deleteCollection(all[0].id()));
    list->refreshCollectionGroups();
    waitUntil([&] { return list->groupReadsDone() == 4; });
    EXPECT_EQ(tiles(*list).first(), "Duo (2)");
}
