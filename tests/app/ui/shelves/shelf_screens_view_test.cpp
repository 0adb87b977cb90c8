// The shelves tab and the shelf manager views offscreen over the real core: the tab opens a
// shelf and its add button creates a shelf inside it through the dialog; the manager deletes a
// shelf with its sub-shelves through the actions sheet and the warned confirmation.

#include "app/ui/shelves/shelf_screens_fixture.h"
#include "app/ui/support/view_scene.h"

#include "services/translation_service.h"
#include "ui/frame/routing/route_page.h"
#include "ui/shelves/shelf_management_controller.h"
#include "ui/shelves/shelves_screen_controller.h"

#include <QFont>
#include <QJSValue>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Loads small inline QML windows around the real shelf screens and works them through named items,
// while the recording repository of the base fixture shows which changes reached the core. Each
// test creates its shelves first, then the controller, and then the window that receives the
// controller or its route page as an initial property. Item lookups start from the current window,
// so load() has to come before them. Reloads run asynchronously, which is why results are polled
// and not read at once.
class ShelfViews : public ShelfScreensTest
{
protected:
    void SetUp() override
    {
        // The scene is built on *settings, which the base fixture creates here.
        ShelfScreensTest::SetUp();
        scene_ = std::make_unique<ViewScene>(*settings);
    }
    void TearDown() override
    {
        // Teardown runs from user to used: the window shows the page and the tab, their
        // controllers hold references into the base fixture, and the scene owns the engine that
        // made the window.
        window_.reset();
        routePage_.reset();
        tab_.reset();
        scene_.reset();
        ShelfScreensTest::TearDown();
    }

    void load(const char* qml, const QVariantMap& properties)
    {
        QQmlComponent component(scene_->engine());
        // The source is inline, so the URL serves as the base for anything it names relatively.
        component.setData(qml, QUrl::fromLocalFile(path("Scene.qml")));
        // Initial properties are set before the bindings are first evaluated, so the screen never
        // starts without its controller. On a second load the new window is created before the old
        // one is deleted.
        window_.reset(
            qobject_cast<QQuickWindow*>(component.createWithInitialProperties(properties)));
        ASSERT_TRUE(window_) << component.errorString().toStdString();
        settle(200);
    }
    QQuickItem* shown(const char* name) const
    {
        return ViewScene::findShown(window_->contentItem(), name);
    }
    bool appears(const char* name)
    {
        // The wait gives up after 300 rounds of 10 ms, about three seconds, and then returns the
        // last answer.
        return waitUntil([&] { return shown(name) != nullptr; });
    }
    void click(const char* name)
    {
        QQuickItem* item = shown(name);
        ASSERT_NE(item, nullptr) << name;
        // The signal is invoked directly, with no mouse event, so the item's position and size
        // play no part.
        QMetaObject::invokeMethod(item, "clicked");
        settle(100);
    }
    // The text field of the open shelf dialog.
    QQuickItem* nameInput()
    {
        // Null when no dialog is showing its field, which lets a test use this to tell whether the
        // dialog is still open.
        QQuickItem* field = shown("shelfNameField");
        return field ? ViewScene::findShown(field, "validatedInput") : nullptr;
    }

    std::unique_ptr<ViewScene> scene_;
    std::unique_ptr<ShelvesScreenController> tab_;
    std::unique_ptr<RoutePage> routePage_;
    std::unique_ptr<QQuickWindow> window_;
};

TEST_P(ShelfViews, TheTabOpensAShelfAndCreatesAnotherInsideIt)
{
    const Tag a = shelf("Atlas");
    shelf("Bay", a.id());
    shelf("Dune");
    tab_ = std::make_unique<ShelvesScreenController>(deps());
    load(R"(
        import QtQuick
        import QtQuick.Controls
        import Vellumora.Ui
        ApplicationWindow {
            width: 420; height: 800; visible: true
            property ShelvesScreenController tab
            ShelvesScreen { anchors.fill: parent; controller: tab }
        }
    )",
         {{"tab", QVariant::fromValue(tab_.get())}});
    // Bay lies inside Atlas, so the root level shows Atlas as card 0 and Dune as card 1.
    ASSERT_TRUE(appears("shelfCard1"));
    EXPECT_EQ(shown("shelvesCountLabel")->property("text").toString(), "2 shelves");
    EXPECT_EQ(shown("shelvesBreadcrumb"), nullptr);

    click("shelfCard0");
    ASSERT_TRUE(appears("breadcrumbCurrent"));
    EXPECT_EQ(shown("breadcrumbCurrent")->property("text").toString(), "Atlas");
    // Inside Atlas, Bay is the only card, at index 0.
    EXPECT_EQ(shown("shelfCard1"), nullptr);

    // A blank name is refused in the dialog, which stays open.
    click("shelfAddFab");
    ASSERT_TRUE(appears("shelfFormDialog") || nameInput() != nullptr);
    ASSERT_NE(nameInput(), nullptr);
    nameInput()->setProperty("text", "   ");
    click("shelfFormConfirm");
    ASSERT_NE(nameInput(), nullptr) << "the dialog stays open";
    nameInput()->setProperty("text", "Cove");
    click("shelfFormConfirm");
    // Exactly one call also proves that confirming the blank name sent nothing.
    ASSERT_TRUE(waitUntil([&] { return tags->calls.size() == 1; }));
    EXPECT_EQ(tags->calls.first(), QString("create Cove %1").arg(a.id()));
    // Atlas would have a second card too, now that it holds Bay and Cove; the missing breadcrumb
    // is what shows that the tab is back at the root level.
    ASSERT_TRUE(
        waitUntil([&] { return shown("shelvesBreadcrumb") == nullptr && shown("shelfCard1"); }));
}

// A card too narrow for its count and the whole view pill (in German, the longer words) keeps
// the count at its size and the pill's eye; a wider one shows the pill's name too.
TEST_P(ShelfViews, ANarrowCardKeepsItsCountReadableBesideTheViewPill)
{
    awaitTask(TranslationService::loadTranslations());
    // The language is switched before the window is loaded, so the cards are laid out with the
    // German words from the start.
    awaitTask(settings->setLocale(AppLocale{"de", ""}));
    const Tag a = shelf("Atlas");
    shelf("Bay", a.id());
    tab_ = std::make_unique<ShelvesScreenController>(deps());
    // One controller serves both widths; only the window is replaced.
    for (const int width : {200, 600}) {
        load(QStringLiteral(R"(
            import QtQuick
            import QtQuick.Controls
            import Vellumora.Ui
            ApplicationWindow {
                width: %1; height: 800; visible: true
                property ShelvesScreenController tab
                ShelvesScreen { anchors.fill: parent; controller: tab }
            }
        )")
                 .arg(width)
                 .toUtf8()
                 .constData(),
             {{"tab", QVariant::fromValue(tab_.get())}});
        ASSERT_TRUE(appears("shelfViewPill")) << width;
        QQuickItem* count = shown("shelfCountLine");
        ASSERT_NE(count, nullptr) << width;
        // fontInfo holds the size actually drawn and font the size asked for, so they would differ
        // if the text had been shrunk to fit.
        EXPECT_EQ(count->property("fontInfo").value<QJSValue>().property("pixelSize").toInt(),
                  count->property("font").value<QFont>().pixelSize())
            << width << ": the count is drawn at its own size";
        EXPECT_EQ(shown("shelfViewPillLabel") != nullptr, width == 600) << width;
    }
}

TEST_P(ShelfViews, TheManagerDeletesAShelfWithItsSubShelvesAfterTheWarning)
{
    const Tag a = shelf("Atlas");
    const Tag b = shelf("Bay", a.id());
    shelf("Dune");
    shelveBooks("Atlas", 2);
    shelveBooks("Bay", 3);
    RoutePage::Contents contents;
    contents.screen = QStringLiteral("ShelfManagementScreen");
    routePage_ = std::make_unique<RoutePage>(contents);
    routePage_->setController(new ShelfManagementController(deps()));
    // The unique_ptr owns the page, so the QML engine must not collect it.
    QQmlEngine::setObjectOwnership(routePage_.get(), QQmlEngine::CppOwnership);
    load(R"(
        import QtQuick
        import QtQuick.Controls
        import Vellumora.Ui
        ApplicationWindow {
            width: 400; height: 800; visible: true
            property RoutePage routePage
            ShelfManagementScreen { anchors.fill: parent; page: routePage }
        }
    )",
         {{"routePage", QVariant::fromValue(routePage_.get())}});
    // The expanded tree has three rows: Atlas, Bay and Dune. Atlas counts its own 2 books and
    // Bay's 3, which gives the 5 below.
    ASSERT_TRUE(appears("shelfTile2"));
    EXPECT_EQ(
        ViewScene::findShown(shown("shelfTile0"), "shelfTileCount")->property("text").toString(),
        "5 books");

    // The button is looked up within the first tile because a search of the whole window by this
    // name would not say which shelf it belongs to.
    QQuickItem* more = ViewScene::findShown(shown("shelfTile0"), "shelfTileMore");
    ASSERT_NE(more, nullptr);
    QMetaObject::invokeMethod(more, "clicked");
    ASSERT_TRUE(appears("shelfAction_delete"));
    click("shelfAction_delete");
    ASSERT_TRUE(appears("shelfDeleteWarning"));
    EXPECT_EQ(shown("shelfDeleteMessage")->property("text").toString(), "Delete \"Atlas\"?");
    click("shelfDeleteConfirm");
    // With Atlas and Bay gone Dune moves up to tile 0, so a missing tile 1 shows that the list was
    // refreshed after the two calls.
    ASSERT_TRUE(
        waitUntil([&] { return tags->calls.size() == 2 && shown("shelfTile1") == nullptr; }));
    // The sub-shelf is deleted before its parent.
    EXPECT_EQ(tags->calls,
              QStringList({QString("delete %1").arg(b.id()), QString("delete %1").arg(a.id())}));
    EXPECT_EQ(shelfPaths(), QStringList({"Dune"}));
}

// The views run with the single parameter value true, where the shelf manager's own tests use
// kBothModes.
INSTANTIATE_TEST_SUITE_P(Core, ShelfViews, ::testing::Values(true), modeName);

} // namespace
