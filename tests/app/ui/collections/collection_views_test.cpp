// The collection views offscreen over the real core: the collections tab (badge, cards and
// placeholder, the create dialog kept open on a failure, a long press cancelled), the books
// grouped into stacks of covers, and a stack's sheet.

#include "app/ui/collections/collection_groups_fixture.h"
#include "app/ui/collections/collection_tab_fixture.h"
#include "app/ui/support/view_scene.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The shown item of that name, or none; `from` null: the whole window.
QQuickItem* shownIn(QQuickWindow& window, const char* name, QQuickItem* from = nullptr)
{
    // The window's root item also holds the overlay that open dialogs and sheets are drawn in, so
    // a search without `from` finds their items as well as the page's.
    return ViewScene::findShown(from ? from : window.contentItem(), name);
}

QString textIn(QQuickWindow& window, const char* name)
{
    QQuickItem* item = shownIn(window, name);
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

// Every shown item of that name.
int countShown(QQuickItem* item, const QString& name)
{
    // isVisible() is the effective visibility: below a hidden item nothing is shown, so the whole
    // branch can be dropped here. A null item counts as 0.
    if (!item || !item->isVisible())
        return 0;
    // The item itself counts too, and a match does not stop the descent, so matches nested in one
    // another add up.
    int n = item->objectName() == name ? 1 : 0;
    for (QQuickItem* child : item->childItems())
        n += countShown(child, name);
    return n;
}

// An ApplicationWindow of width × height whose `view` fills it, given `controller` (of QML type
// `type`) as its controller.
std::unique_ptr<QQuickWindow> showView(ViewScene& scene, const QUrl& base, const char* view,
                                       const char* type, QObject* controller, int width, int height)
{
    QQmlComponent component(scene.engine());
    // The two-string arg() fills %1 and %2 in one pass; the numeric calls then take the lowest
    // marker left, so width must come before height. `base` gives the inline source a location
    // against which relative URLs resolve.
    component.setData(QStringLiteral(R"(
        import QtQuick
        import QtQuick.Controls
        import Vellumora.Ui
        ApplicationWindow {
            width: %3; height: %4; visible: true
            property %2 shownController
            %1 { anchors.fill: parent; controller: shownController }
        }
    )")
                          .arg(QLatin1String(view), QLatin1String(type))
                          .arg(width)
                          .arg(height)
                          .toUtf8(),
                      base);
    // Passing the controller as an initial property sets it before the bindings are first
    // evaluated, so the view does not start with a null controller. The created object belongs to
    // the caller, hence the unique_ptr; a root that is no window casts to null.
    std::unique_ptr<QQuickWindow> window(
        qobject_cast<QQuickWindow*>(component.createWithInitialProperties(
            {{"shownController", QVariant::fromValue(controller)}})));
    // ASSERT_* cannot be used in a function that returns a value, so a QML error is recorded here
    // and the caller still receives a null window.
    EXPECT_TRUE(window) << component.errorString().toStdString();
    return window;
}

class CollectionTabView : public CollectionTabTest
{
protected:
    void SetUp() override
    {
        // The base goes first: the scene is built from the settings it prepares.
        CollectionTabTest::SetUp();
        scene_ = std::make_unique<ViewScene>(*settings);
        holdQuestions = true; // the view answers them
    }
    void TearDown() override
    {
        // The window's bindings read the controller and its items live in the scene's engine, so
        // it goes first, then the controller, then the engine. Resetting by hand is needed because
        // the base's TearDown runs before the members are destroyed.
        window_.reset();
        tab_.reset();
        scene_.reset();
        CollectionTabTest::TearDown();
    }
    void show()
    {
        // The controller starts before there is a view, and nothing here waits for its
        // collections: tests create their data first, then wait for a card to show.
        tab_ = tabController();
        tab_->start();
        window_ = showView(*scene_, QUrl::fromLocalFile(path("Scene.qml")), "CollectionListScreen",
                           "CollectionListController", tab_.get(), 420, 800);
    }
    QQuickItem* shown(const char* name) { return shownIn(*window_, name); }
    void click(const char* name)
    {
        // ASSERT_NE leaves this helper, not the calling test, which goes on after a missing item.
        QQuickItem* item = shown(name);
        ASSERT_NE(item, nullptr) << name;
        // Emits the signal directly instead of sending a mouse event, so an item's position or
        // whatever covers it plays no part. The pause lets the work this sets off run in the event
        // loop.
        QMetaObject::invokeMethod(item, "clicked");
        pauseFor(50);
    }

    // Declared in the order of dependency, so that destruction in reverse also takes the window
    // before the controller and the controller before the engine.
    std::unique_ptr<ViewScene> scene_;
    std::unique_ptr<CollectionListController> tab_;
    std::unique_ptr<QQuickWindow> window_;
};

class CollectionGroupsView : public CollectionGroupsTest
{
protected:
    void SetUp() override
    {
        CollectionGroupsTest::SetUp();
        scene_ = std::make_unique<ViewScene>(*settings);
    }
    void TearDown() override
    {
        // Same order as in the tab's fixture: window, then controller, then engine, all before the
        // base takes down what they use.
        window_.reset();
        list_.reset();
        scene_.reset();
        CollectionGroupsTest::TearDown();
    }
    void show()
    {
        list_ = bookList();
        // Both conditions are needed: before the first read begins the list may not be loading
        // either, so the count of finished reads shows that the groups have really arrived.
        waitUntil([&] { return list_->groupReadsDone() > 0 && !list_->isLoadingGroups(); });
        window_ = showView(*scene_, QUrl::fromLocalFile(path("Scene.qml")), "BookListScreen",
                           "BookListController", list_.get(), 800, 900);
        pauseFor(200);
    }
    QQuickItem* shown(const char* name, QQuickItem* from = nullptr)
    {
        return shownIn(*window_, name, from);
    }

    std::unique_ptr<ViewScene> scene_;
    std::unique_ptr<BookListController> list_;
    std::unique_ptr<QQuickWindow> window_;
};

// The views run with the single parameter value true, not once per client mode.
INSTANTIATE_TEST_SUITE_P(Bridge, CollectionTabView, ::testing::Values(true), modeName);
INSTANTIATE_TEST_SUITE_P(Bridge, CollectionGroupsView, ::testing::Values(true), modeName);

} // namespace

TEST_P(CollectionTabView, CardsCreateAndALongPressCancelled)
{
    const auto covered = bookWith("Covered", true, {{"cover_url", "https://covers.example/c.jpg"}});
    const auto bare = bookWith("Bare", true);
    collectionOf("Été", {covered});
    collectionOf("Polars", {bare});
    show();
    // Waiting for the second card means that both collections are in the list; index 0 is "Été"
    // and index 1 "Polars".
    waitUntil([&] { return shown("collectionCard_1") != nullptr; });
    EXPECT_EQ(textIn(*window_, "collectionsCountLabel"), "2 collections");
    QQuickItem* polars = shown("collectionCard_1");
    ASSERT_NE(polars, nullptr);
    // A collection whose one book has no cover shows the placeholder instead of the stack; the
    // next card, whose book has a cover address, shows the reverse.
    EXPECT_NE(shownIn(*window_, "collectionPlaceholder", polars), nullptr);
    EXPECT_EQ(shownIn(*window_, "stackedCovers", polars), nullptr);
    QQuickItem* ete = shown("collectionCard_0");
    EXPECT_EQ(shownIn(*window_, "collectionPlaceholder", ete), nullptr);
    EXPECT_EQ(shownIn(*window_, "coverFan", ete)->property("layerCount").toInt(), 1);
    EXPECT_EQ(shownIn(*window_, "stackCountBadge", ete), nullptr) << "one book: no badge";
    EXPECT_EQ(shownIn(*window_, "stackProgressLabel", ete)->property("text").toString(), "1/1");

    // A long press asks; cancelled, nothing is deleted.
    QMetaObject::invokeMethod(polars, "longPressed");
    // The question stays open because the fixture holds questions, which leaves the view's dialog
    // to answer it.
    waitUntil([&] { return shown("deleteBooksTickbox") != nullptr; });
    ASSERT_NE(shown("deleteBooksTickbox"), nullptr) << "the dialog offers the books too";
    click("dialogCancel");
    waitUntil([&] { return shown("dialogCancel") == nullptr; });
    EXPECT_EQ(collectionNames(), (QStringList{"Été", "Polars"}));

    // The create dialog: a name the core refuses keeps it open with the texts as typed.
    click("collectionAddFab");
    waitUntil([&] { return shown("collectionNameFieldInput") != nullptr; });
    QQuickItem* name = shown("collectionNameFieldInput");
    ASSERT_NE(name, nullptr);
    // Two spaces rather than an empty text: blank enough to be refused, yet the check below can
    // tell a field left as typed from one that was cleared.
    name->setProperty("text", "  ");
    shown("collectionDescriptionFieldInput")->setProperty("text", "cold");
    click("collectionCreateConfirm");
    waitUntil([&] { return !snackLog.isEmpty(); });
    EXPECT_EQ(snackLog, QStringList{"error: Error: A collection needs a name"});
    // The field is looked up again instead of through `name`, which would dangle if the dialog had
    // been closed and rebuilt.
    ASSERT_NE(shown("collectionNameFieldInput"), nullptr) << "the dialog stays open";
    EXPECT_EQ(shown("collectionNameFieldInput")->property("text").toString(), "  ");
    EXPECT_EQ(textIn(*window_, "collectionDescriptionFieldInput"), "cold");

    shown("collectionNameFieldInput")->setProperty("text", "Nord");
    click("collectionCreateConfirm");
    // The new card and the closing of the dialog may come in either order, so the wait covers both
    // before the checks.
    waitUntil(
        [&] { return shown("collectionCard_2") != nullptr && !shown("collectionNameFieldInput"); });
    EXPECT_EQ(shown("collectionNameFieldInput"), nullptr) << "closed after the create";
    EXPECT_EQ(textIn(*window_, "collectionsCountLabel"), "3 collections");
}

TEST_P(CollectionGroupsView, StacksFanTheirCoversAndTheSheetOpensAtMoreThanHalfTheHeight)
{
    // The library and the grouping are set up before show(), which waits for a finished group read
    // and would otherwise find no stacks to show.
    sagaLibrary();
    collectionsOn();
    show();
    QQuickItem* saga = shown("collectionStack_0");
    ASSERT_NE(saga, nullptr);
    EXPECT_EQ(textIn(*window_, "stackName"), "Saga");
    // Four layers for the group's four covers, its badge and its bar.
    QQuickItem* fan = shown("coverFan", saga);
    ASSERT_NE(fan, nullptr);
    // The fan is limited to the covers: the group has seven books, as its badge says, but four
    // layers.
    EXPECT_EQ(fan->property("layerCount").toInt(), 4);
    // Painted away from the interface thread, its covers still loading (addresses lead nowhere).
    waitUntil([&] { return fan->property("painted").toBool(); });
    EXPECT_TRUE(fan->property("painted").toBool());
    EXPECT_EQ(shown("stackCountLabel", saga)->property("text").toString(), "7");
    EXPECT_EQ(shown("stackProgressLabel", saga)->property("text").toString(), "7/7");
    // A group without covers: one straight placeholder in the collection's colour.
    QQuickItem* duo = shown("collectionStack_1");
    ASSERT_NE(duo, nullptr);
    EXPECT_EQ(shown("coverFan", duo), nullptr);
    EXPECT_EQ(countShown(duo, "collectionPlaceholder"), 1);
    // The book in no collection has its own card after the stacks.
    EXPECT_EQ(countShown(window_->contentItem(), "groupStackTile"), 2);
    EXPECT_EQ(countShown(window_->contentItem(), "groupBookTile"), 1);

    QMetaObject::invokeMethod(saga, "tapped");
    waitUntil([&] { return shown("groupSheetBook1") != nullptr; });
    ASSERT_NE(shown("groupSheetBook1"), nullptr);
    EXPECT_EQ(textIn(*window_, "groupSheetName"), "Saga");
    EXPECT_NE(shown("collectionViewAll"), nullptr);
    // A Popup is a QObject but not an item, so the search through shown items cannot find it;
    // findChild walks the object tree instead.
    QObject* popup = window_->findChild<QObject*>(QStringLiteral("collectionGroupSheet"));
    ASSERT_NE(popup, nullptr);
    // 900 is the window height given in show(): 0.58 × 900 = 522, with one pixel allowed for
    // rounding.
    EXPECT_NEAR(popup->property("height").toDouble(), 0.58 * 900, 1.0);
    // The tiles exist for what is shown only: 7 books fit, far fewer than a long group would.
    EXPECT_EQ(countShown(window_->contentItem(), "groupStripCover"), 7);

    // Choosing a book must close the sheet on both sides, in the controller's state and on the
    // screen.
    QMetaObject::invokeMethod(shown("groupSheetBook1"), "clicked");
    waitUntil([&] { return shown("groupSheetBook1") == nullptr; });
    EXPECT_FALSE(list_->groupSheet()->isOpen());
    EXPECT_EQ(shown("groupSheetBook1"), nullptr);
}

TEST_P(CollectionTabView, ACardShrinksWhilePressedAndADragOffOrALongPressIsNoTap)
{
    collectionOf("Été", {});
    show();
    waitUntil([&] { return shown("collectionCard_0") != nullptr; });
    QQuickItem* card = shown("collectionCard_0");
    ASSERT_NE(card, nullptr);
    // The scale is applied to the card's first child, not to the card, whose own size and place
    // stay fixed. value(0) gives null for a card without children, where at(0) would assert.
    QQuickItem* holder = card->childItems().value(0);
    ASSERT_NE(holder, nullptr);
    // Scene coordinates are what the simulated mouse events expect. Computed once for all the
    // presses below, which works because the card itself does not move.
    const QPoint centre =
        card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint();

    // Pressed: 0.93 after its 120 ms; dragged off: back to 1 and released there, no tap.
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, centre);
    pauseFor(200);
    EXPECT_NEAR(holder->scale(), 0.93, 1e-6);
    // One full card height below the centre is half a height past the lower edge: on a card 100
    // high, the press is at 50, the edge at 100 and the pointer at 150.
    QTest::mouseMove(window_.get(), centre + QPoint(0, int(card->height())));
    pauseFor(200);
    EXPECT_NEAR(holder->scale(), 1.0, 1e-6);
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, centre + QPoint(0, int(card->height())));
    pauseFor(50);
    EXPECT_TRUE(pushed.isEmpty());

    // A long press asks for the deletion and opens nothing.
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, centre);
    // One second is held to pass the long-press delay. The exact list checked below, with one
    // question in it, also proves that the earlier dragged press asked nothing.
    pauseFor(1000);
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, centre);
    waitUntil([&] { return !asked.isEmpty(); });
    EXPECT_EQ(asked, QStringList{"deleteCollection"});
    EXPECT_TRUE(pushed.isEmpty());
    // The dialog has to be gone before the next click, or it would lie over the card and take the
    // press.
    click("dialogCancel");
    waitUntil([&] { return shown("dialogCancel") == nullptr; });

    // A tap opens the collection.
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, centre);
    waitUntil([&] { return !pushed.isEmpty(); });
    EXPECT_EQ(pushed.size(), 1);
}

TEST_P(CollectionTabView, WithoutALongPressAHeldPressStillTaps)
{
    // Uses the engine alone: show() is not called, so the fixture's own window and controller stay
    // null.
    QQmlComponent component(scene_->engine());
    component.setData(R"(
        import QtQuick
        import Vellumora.Ui
        Window {
            id: root
            width: 200; height: 200; visible: true
            property int taps: 0
            ScaleOnTap { anchors.fill: parent; onTapped: root.taps++ }
        }
    )",
                      QUrl::fromLocalFile(path("Scene.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    ASSERT_TRUE(window) << component.errorString().toStdString();
    // Mouse events are sent once the window is exposed, when its items have been laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(100, 100));
    pauseFor(50);
    // A plain click is the baseline; without it, the count of 2 at the end could not be put down
    // to the held press.
    ASSERT_EQ(window->property("taps").toInt(), 1);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(100, 100));
    // Held as long as the press that asked for a deletion on the card. Here nothing handles a long
    // press, so the release still counts as a tap: 1 + 1 = 2.
    pauseFor(1000);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(100, 100));
    pauseFor(50);
    EXPECT_EQ(window->property("taps").toInt(), 2);
}
