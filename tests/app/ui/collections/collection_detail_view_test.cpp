// A collection's page offscreen over the real core: its header and tiles, a swipe declined and
// one confirmed, the status chip, and the empty state.

#include "app/support/wait_until.h"
#include "app/ui/collections/collection_detail_fixture.h"
#include "app/ui/support/view_scene.h"

#include "ui/frame/routing/route_page.h"

#include <QCoro/QCoroTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Puts the fixture's controller behind a real window. Prompts are held so that the dialogs on
// screen answer them, and the tests act on items found by their object names.
class CollectionDetailView : public CollectionDetailTest
{
protected:
    void SetUp() override
    {
        // The base comes first, since the scene is built from the settings it sets up.
        CollectionDetailTest::SetUp();
        scene_ = std::make_unique<ViewScene>(*settings);
        holdQuestions = true; // the view answers them
    }
    void TearDown() override
    {
        // Taken down from the outside in: the window shows the route page, the page holds the
        // controller, and the controller works on what the base fixture owns. Another order would
        // leave one of them pointing at something already gone.
        window_.reset();
        routePage_.reset();
        scene_.reset();
        CollectionDetailTest::TearDown();
    }

    // Takes the controller over and hands it to the route page. It returns nothing because ASSERT
    // macros need a void function.
    void show(std::unique_ptr<CollectionDetailController> controller)
    {
        RoutePage::Contents contents;
        contents.screen = QStringLiteral("CollectionDetailScreen");
        routePage_ = std::make_unique<RoutePage>(contents);
        // Noted before release() empties the unique_ptr. The plain pointer is good for as long as
        // routePage_ lives.
        controller_ = controller.get();
        routePage_->setController(controller.release());
        QString error;
        window_ = scene_->showPage("CollectionDetailScreen", routePage_.get(),
                                   QUrl::fromLocalFile(path("Scene.qml")), error);
        ASSERT_TRUE(window_) << error.toStdString();
    }
    static void settle(int ms = 100) { vellumora::testing::pauseFor(ms); }
    // Polls up to 50 times with 100 ms between, so it gives up after about five seconds. The
    // condition is called once more at the end, so it must not change anything itself.
    static bool waitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 50 && !done(); ++i)
            settle();
        return done();
    }
    QQuickItem* shown(const QString& name) const
    {
        // Gives null when no shown item has the name, which the tests use to check that something
        // is absent. The UTF-8 bytes are a temporary that lives until the call has returned.
        return ViewScene::findShown(window_->contentItem(), name.toUtf8().constData());
    }
    QQuickItem* tile(std::int64_t bookId) const
    {
        return shown(QStringLiteral("collection_book_%1").arg(bookId));
    }
    QString textOf(const QString& name) const
    {
        QQuickItem* item = shown(name);
        // The marker keeps a missing item apart from one whose text is empty.
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    static void click(QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        // Raises the signal directly, without a mouse event, so the item's place in the window and
        // anything lying over it play no part.
        QMetaObject::invokeMethod(item, "clicked");
    }
    static void swipeAway(QQuickItem* item)
    {
        const QString error = ViewScene::swipeTowardsStart(item);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    // Declared in this order so that destruction, which runs backwards, also takes the window
    // first, then the page, then the scene.
    std::unique_ptr<ViewScene> scene_;
    std::unique_ptr<RoutePage> routePage_;
    std::unique_ptr<QQuickWindow> window_;
    CollectionDetailController* controller_ = nullptr;
};

TEST_P(CollectionDetailView, TilesSwipesTheChipAndTheEmptyState)
{
    const auto dune = bookWith("Dune", true, {{"author", "Frank Herbert"}});
    const auto kindred = bookWith("Kindred", false);
    const Collection shelf = collectionOf("Summer", {dune, kindred}, "Books for the beach");
    show(page(shelf));

    ASSERT_TRUE(waitFor([&] { return tile(dune) && tile(kindred); }));
    EXPECT_EQ(textOf("collectionDescription"), "Books for the beach");
    EXPECT_EQ(textOf("statBooksValue"), "2");
    EXPECT_EQ(textOf("statOwnedValue"), "1");
    EXPECT_EQ(textOf("statWantedValue"), "1");
    EXPECT_FALSE(shown("emptyCollection"));

    // A swipe asks first; declined, the tile goes back and the book stays.
    swipeAway(tile(dune));
    // The confirm button stands for the dialog as a whole: once it is shown the dialog is open,
    // and once it is gone the dialog has closed.
    ASSERT_TRUE(waitFor([&] { return shown("dialogConfirm") != nullptr; }));
    click(shown("dialogCancel"));
    ASSERT_TRUE(waitFor([&] { return !shown("dialogConfirm"); }));
    // Waited for and not read at once, because the tile may still be on its way back when the
    // dialog has gone.
    ASSERT_TRUE(waitFor([&] { return ViewScene::swipePosition(tile(dune)) == 0; }))
        << "a declined swipe puts the tile back";
    EXPECT_EQ(awaitTask(collections->getCollectionBooks(shelf.id())).size(), 2);

    // The chip switches the wanted book to owned: its chip and the counts follow.
    QQuickItem* chip = ViewScene::findShown(tile(kindred), "statusChip");
    ASSERT_NE(chip, nullptr);
    click(chip);
    // The click only starts the change. The header reaches 2 after the flag is stored and the list
    // read again, so the checks of the core below can follow without a further wait.
    ASSERT_TRUE(waitFor([&] { return textOf("statOwnedValue") == "2"; }));
    EXPECT_TRUE(ownedFlag(kindred));
    EXPECT_EQ(copiesOf(kindred), QStringList({"available"}));
    EXPECT_EQ(textOf("statWantedValue"), "0");

    // Confirmed, the book leaves the list.
    swipeAway(tile(dune));
    ASSERT_TRUE(waitFor([&] { return shown("dialogConfirm") != nullptr; }));
    click(shown("dialogConfirm"));
    ASSERT_TRUE(waitFor([&] { return !tile(dune); }));
    EXPECT_EQ(textOf("statBooksValue"), "1");

    // The last one gone: the empty state offers to add books.
    swipeAway(tile(kindred));
    ASSERT_TRUE(waitFor([&] { return shown("dialogConfirm") != nullptr; }));
    click(shown("dialogConfirm"));
    ASSERT_TRUE(waitFor([&] { return shown("emptyCollection") != nullptr; }));
    EXPECT_EQ(textOf("statBooksValue"), "0");
    EXPECT_FALSE(shown("statOwned")) << "an empty collection counts its books only";
    EXPECT_TRUE(awaitTask(collections->getCollectionBooks(shelf.id())).isEmpty());
    EXPECT_TRUE(ownedFlag(dune)) << "the books stay in the library";
    click(shown("emptyStateAction"));
    ASSERT_TRUE(waitFor([&] { return !pushed.isEmpty(); }));
    EXPECT_EQ(pushed, QStringList({"/books/add"}));
}

TEST_P(CollectionDetailView, TheDeletionDialogShowsItsCountsOnceTicked)
{
    // Five members: one also in another collection and one lent stay, three go.
    QList<std::int64_t> ids;
    for (const char* title : {"Dune", "Kindred", "Solaris", "Beloved", "Orlando"})
        ids << bookWith(title, true);
    collectionOf("Elsewhere", {ids[0]});
    lend(createCopy(ids[1]));
    const Collection shelf = collectionOf("Going", ids);
    show(page(shelf));
    ASSERT_TRUE(waitFor([&] { return tile(ids[4]) != nullptr; }));
    // Changes the box and then raises toggled by hand, because Qt Quick's buttons emit that signal
    // only when a user operates them.
    const auto tick = [this] {
        QQuickItem* box = shown("deleteBooksTickbox");
        ASSERT_NE(box, nullptr);
        QMetaObject::invokeMethod(box, "toggle");
        QMetaObject::invokeMethod(box, "toggled");
    };

    // A tap outside the dialog cancels.
    controller_->deleteCollection();
    ASSERT_TRUE(waitFor([&] { return shown("dialogConfirm") != nullptr; }));
    EXPECT_NE(shown("deleteBooksTickbox"), nullptr);
    EXPECT_FALSE(shown("deletionPreviewSummary")) << "the counts wait for the tickbox";
    tick();
    // A point near the window's top left corner, away from the dialog. This has to be a real mouse
    // event, as there is no item whose signal could be raised.
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, QPoint(4, 4));
    // Waiting for the dialog alone is not enough: as long as the controller is busy, the next
    // deleteCollection would be ignored.
    ASSERT_TRUE(waitFor([&] { return !shown("dialogConfirm") && !controller_->busy(); }));
    EXPECT_TRUE(closedWith.isEmpty());
    EXPECT_EQ(awaitTask(collections->getCollectionBooks(shelf.id())).size(), 5);

    // Opened again it starts unticked; ticking shows what goes and what stays, unticking hides it.
    controller_->deleteCollection();
    ASSERT_TRUE(waitFor([&] { return shown("deleteBooksTickbox") != nullptr; }));
    EXPECT_FALSE(shown("deletionPreviewSummary"));
    tick();
    // Checked without waiting: the counts came with the dialog, so ticking only has to show them.
    ASSERT_NE(shown("deletionPreviewSummary"), nullptr);
    EXPECT_EQ(textOf("deletionPreviewCounts"),
              tr("delete_collection_preview_summary", {{"to_delete", "3"}, {"to_keep", "2"}}));
    tick();
    EXPECT_FALSE(shown("deletionPreviewSummary"));
    // The third tick since opening, after on and off, leaves the box ticked. The confirmation
    // below therefore takes the books too.
    tick();
    click(shown("dialogConfirm"));
    ASSERT_TRUE(waitFor([&] { return !closedWith.isEmpty(); }));
    EXPECT_EQ(closedWith, QVariantList({true}));
    EXPECT_EQ(titles(), QStringList({"Dune", "Kindred"}));

    // Without a preview (the collection went meanwhile) there is no choice of the books.
    window_.reset();
    routePage_.reset();
    // Dune was kept by the deletion above because it is also in "Elsewhere", so it can be filed
    // again here.
    const Collection gone = collectionOf("Gone", {ids[0]});
    awaitTask(collections->deleteCollection(gone.id()));
    show(page(gone));
    controller_->deleteCollection();
    ASSERT_TRUE(waitFor([&] { return shown("dialogConfirm") != nullptr; }));
    EXPECT_FALSE(shown("deleteBooksTickbox"));
    click(shown("dialogCancel"));
    // Lets the cancelled deletion run to its end before TearDown destroys the controller under it.
    ASSERT_TRUE(waitFor([&] { return !controller_->busy(); }));
}

INSTANTIATE_TEST_SUITE_P(Modes, CollectionDetailView, kBothModes, modeName);

} // namespace
