// The collections tab over the real core: its cards and badge, creating (one at a time, nothing
// for an empty name, the dialog kept on a failure), deleting after the dialog, opening a
// collection, and loads that never pile up.

#include "app/ui/collections/collection_tab_fixture.h"
#include "app/ui/support/prompt_answers.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class CollectionTab : public CollectionTabTest
{
};

INSTANTIATE_TEST_SUITE_P(Bridge, CollectionTab, ::testing::Values(true), modeName);

} // namespace

TEST_P(CollectionTab, CardsShowEachCollectionWithItsCountsAndFirstCovers)
{
    auto empty = loadedTab();
    EXPECT_EQ(empty->state(), "empty");

    const auto a = bookWith("A", true, {{"cover_url", "https://covers.example/a.jpg"}});
    const auto b = bookWith("B", false);
    const auto c = bookWith("C", true, {{"cover_url", "https://covers.example/c.jpg"}});
    collectionOf("Été", {b, c, a});
    auto tab = loadedTab();
    EXPECT_EQ(tab->state(), "ready");
    EXPECT_EQ(tab->countLabel(), "1 collection");
    ASSERT_EQ(tab->cards()->count(), 1);
    const QModelIndex card = tab->cards()->index(0);
    EXPECT_EQ(card.data(CollectionCardsModel::NameRole).toString(), "Été");
    EXPECT_EQ(card.data(CollectionCardsModel::TotalRole).toInt(), 3);
    EXPECT_EQ(card.data(CollectionCardsModel::OwnedRole).toInt(), 2);
    EXPECT_EQ(card.data(CollectionCardsModel::CoversRole).toStringList(),
              (QStringList{"https://covers.example/c.jpg", "https://covers.example/a.jpg"}));
    EXPECT_EQ(card.data(CollectionCardsModel::PlaceholderColorRole).value<QColor>(),
              QColor(104, 78, 157));
    EXPECT_EQ(card.data(CollectionCardsModel::AccessibleRole).toString(),
              "Été, 3 " + tr("collection_group_books_count"));

    // A collection whose books have no stored cover gets none: its card shows the placeholder.
    collectionOf("Polars", {b});
    tab->refresh();
    waitUntil([&] { return tab->cards()->count() == 2; });
    EXPECT_EQ(tab->countLabel(), "2 collections");
    EXPECT_TRUE(
        tab->cards()->index(1).data(CollectionCardsModel::CoversRole).toStringList().isEmpty());
}

TEST_P(CollectionTab, CreatesOneAtATimeAndNothingWithoutAName)
{
    auto tab = loadedTab();
    tab->create(QStringLiteral("Shut"), QString()); // the dialog is not open: nothing
    tab->openCreate();
    tab->create(QString(), QStringLiteral("no name"));
    EXPECT_FALSE(tab->creating());
    // A second "create" while the first runs sends nothing more.
    tab->create(QStringLiteral("Polars"), QString());
    EXPECT_TRUE(tab->creating());
    tab->create(QStringLiteral("Polars"), QString());
    waitUntil([&] { return !tab->createOpen(); });
    EXPECT_EQ(collectionNames(), QStringList{"Polars"});
    const QList<Collection> made = awaitTask(collections->getCollections());
    EXPECT_FALSE(made[0].description().has_value()) << "an empty description is none";
    waitUntil([&] { return tab->cards()->count() == 1; });
    EXPECT_EQ(tab->state(), "ready");
    EXPECT_EQ(collectionChanges, 1);
    EXPECT_TRUE(snackLog.isEmpty()) << snackLog.join(", ").toStdString();
}

TEST_P(CollectionTab, AFailedCreateKeepsTheDialogOpen)
{
    auto tab = loadedTab();
    tab->openCreate();
    // Blanks are sent as typed; the core refuses them.
    tab->create(QStringLiteral("   "), QStringLiteral("cold"));
    waitUntil([&] { return !tab->creating(); });
    EXPECT_TRUE(tab->createOpen());
    EXPECT_EQ(snackLog, QStringList{"error: Error: A collection needs a name"});
    EXPECT_TRUE(collectionNames().isEmpty());
    EXPECT_EQ(collectionChanges, 0);
    tab->cancelCreate();
    EXPECT_FALSE(tab->createOpen());
}

TEST_P(CollectionTab, DeletesOnlyWhatTheDialogSays)
{
    const auto kept = bookWith("Kept", true);
    const auto gone = bookWith("Gone", true);
    collectionOf("Alone", {kept});
    collectionOf("With books", {gone});
    auto tab = loadedTab();
    const int loads = tab->loadsStarted();

    // Cancelled: nothing is sent and nothing reloads.
    answer = [](const QString&, const QVariantMap&) { return std::nullopt; };
    awaitTask(tab->removeNow(0));
    EXPECT_EQ(asked, QStringList{"deleteCollection"});
    EXPECT_EQ(collectionNames(), (QStringList{"Alone", "With books"}));
    EXPECT_EQ(tab->loadsStarted(), loads);

    // The collection alone: its book stays, the catalogue did not change.
    answer = [](const QString&, const QVariantMap&) { return QVariant(false); };
    awaitTask(tab->removeNow(0));
    EXPECT_EQ(collectionNames(), QStringList{"With books"});
    EXPECT_EQ(catalogueChanges, 0);
    EXPECT_TRUE(titles().contains("Kept"));

    // With its books: they go, and the catalogue's change is told once.
    waitUntil([&] { return tab->cards()->count() == 1; });
    answer = [](const QString&, const QVariantMap&) { return QVariant(true); };
    awaitTask(tab->removeNow(0));
    EXPECT_TRUE(askedArgs.last().value("hasBooks").toBool());
    EXPECT_TRUE(collectionNames().isEmpty());
    EXPECT_FALSE(titles().contains("Gone"));
    EXPECT_EQ(catalogueChanges, 1);
    EXPECT_EQ(notifier.refreshCount(), 1);
    waitUntil([&] { return tab->state() == "empty"; });
    EXPECT_EQ(tab->state(), "empty");
    EXPECT_EQ(collectionChanges, 2);
}

TEST_P(CollectionTab, ADeletionWithBooksIsAnnouncedAlsoWhenTheTabClosesMeanwhile)
{
    collectionOf("With books", {bookWith("Gone", true)});
    auto tab = loadedTab();
    // Yes, with the books; the tab goes once the answer reached it, before the core deleted.
    answer = [&](const QString&, const QVariantMap&) {
        onceTheAnswerIsTaken([&] { tab.reset(); });
        return QVariant(true);
    };
    awaitTask(tab->removeNow(0));
    EXPECT_EQ(tab, nullptr);
    EXPECT_TRUE(collectionNames().isEmpty());
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_EQ(catalogueChanges, 1);
}

TEST_P(CollectionTab, OpensACollectionAndReloadsOnReturn)
{
    const Collection made = collectionOf("Été", {});
    auto tab = loadedTab();
    const int loads = tab->loadsDone();
    awaitTask(tab->openNow(0));
    EXPECT_EQ(pushed, QStringList{"/collections/" + made.id()});
    ASSERT_EQ(pushedExtras.size(), 1);
    ASSERT_EQ(pushedExtras[0].metaType(), QMetaType::fromType<Collection>());
    EXPECT_EQ(static_cast<const Collection*>(pushedExtras[0].constData())->name(), "Été");
    EXPECT_EQ(tab->loadsDone(), loads + 1);
    EXPECT_EQ(collectionChanges, 1);
}

TEST_P(CollectionTab, TheCuratedListsReloadTheTabOnlyAfterAnImport)
{
    auto tab = loadedTab();
    ASSERT_TRUE(tab->curatedListsAvailable());
    const int loads = tab->loadsStarted();
    tab->browseCuratedLists();
    waitUntil([&] { return curatedOpened == 1; });
    pauseFor(50);
    EXPECT_EQ(tab->loadsStarted(), loads) << "closed without an import";

    curatedImported = true;
    tab->browseCuratedLists();
    waitUntil([&] { return tab->loadsStarted() > loads; });
    EXPECT_EQ(curatedOpened, 2);
    EXPECT_EQ(tab->loadsStarted(), loads + 1);
}

TEST_P(CollectionTab, ABurstOfNotificationsRunsOneLoadAndOneMore)
{
    collectionOf("Été", {});
    auto tab = loadedTab();
    const int started = tab->loadsStarted();
    for (int i = 0; i < 5; ++i)
        notifier.refresh();
    waitUntil([&] { return tab->loadsDone() >= started + 2; });
    pauseFor(100);
    EXPECT_EQ(tab->loadsStarted(), started + 2);
    EXPECT_EQ(tab->loadsDone(), started + 2);

    // The tab gone, a notification does nothing.
    tab.reset();
    notifier.refresh();
    pauseFor(50);
}
