// The online search's view offscreen over the real core: the works with their edition pages and
// dots, the flat list, adding from a card, and the duplicate dialog.

#include "app/support/wait_until.h"
#include "app/ui/catalogue/search/external_search_fixture.h"
#include "app/ui/support/view_scene.h"
#include "ui/frame/routing/route_page.h"

#include <QCoro/QCoroTimer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class ExternalSearchView : public ExternalSearchTest
{
protected:
    void TearDown() override
    {
        window_.reset();
        scene_.reset();
        routePage_.reset();
        ExternalSearchTest::TearDown();
    }

    void show(ExternalSearchController& controller)
    {
        scene_ = std::make_unique<ViewScene>(*settings);
        routePage_ = std::make_unique<RoutePage>(RoutePage::Contents{});
        // The page owns its controller, as the router's pages do.
        ASSERT_EQ(&controller, page.get());
        routePage_->setController(page.release());
        QQmlEngine::setObjectOwnership(routePage_.get(), QQmlEngine::CppOwnership);
        QQmlComponent component(scene_->engine());
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            import Vellumora.Ui
            ApplicationWindow {
                width: 900; height: 1000; visible: true
                property RoutePage routePage
                ExternalSearchScreen { anchors.fill: parent; page: routePage }
            }
        )",
                          QUrl::fromLocalFile(path("Scene.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        window_.reset(qobject_cast<QQuickWindow*>(component.createWithInitialProperties(
            {{"routePage", QVariant::fromValue(routePage_.get())}})));
        ASSERT_TRUE(window_) << component.errorString().toStdString();
        settle();
    }
    bool shownOk() const { return window_ != nullptr; }
    static void settle(int ms = 300) { vellumora::testing::pauseFor(ms); }
    // The shown item with this name, in the page or in the overlay of dialogs.
    QQuickItem* shown(const char* name) const { return find(window_->contentItem(), name); }
    static QQuickItem* find(QQuickItem* item, const char* name)
    {
        if (!item || !item->isVisible())
            return nullptr;
        if (item->objectName() == QLatin1String(name))
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find(child, name))
                return found;
        return nullptr;
    }
    static int countShown(QQuickItem* item, const QString& prefix)
    {
        if (!item || !item->isVisible())
            return 0;
        int n = item->objectName().startsWith(prefix) ? 1 : 0;
        for (QQuickItem* child : item->childItems())
            n += countShown(child, prefix);
        return n;
    }
    static void click(QQuickItem* button)
    {
        ASSERT_NE(button, nullptr);
        QMetaObject::invokeMethod(button, "clicked");
    }

    std::unique_ptr<ViewScene> scene_;
    std::unique_ptr<RoutePage> routePage_;
    std::unique_ptr<QQuickWindow> window_;
};

TEST_P(ExternalSearchView, WorksFlatListAndDuplicateDialog)
{
    ExternalSearchController& c = open();
    show(c);
    ASSERT_TRUE(shownOk());
    EXPECT_NE(shown("externalSearchEmpty"), nullptr);
    c.setTitle(QStringLiteral("Dune"));
    awaitTask(c.runSearch());
    settle();
    EXPECT_EQ(shown("externalSearchEmpty"), nullptr);
    EXPECT_EQ(shown("externalSearchCount")->property("text").toString(), c.worksHeader());

    // The Herbert work has two editions: two dots and the count; the others none.
    ASSERT_NE(shown("externalSearchWorks"), nullptr);
    EXPECT_EQ(countShown(shown("externalSearchWorks"), "workEditionCard"), 3);
    EXPECT_EQ(countShown(shown("externalSearchWorks"), "pageDot"), 2);
    EXPECT_EQ(countShown(shown("externalSearchWorks"), "workEditionCount"), 1);

    // The flat list: one card per record; its add button adds that record.
    click(shown("externalSearchListToggle"));
    settle();
    EXPECT_EQ(shown("externalSearchWorks"), nullptr);
    EXPECT_EQ(countShown(shown("externalSearchResults"), "searchResultCard"), 4);
    // The best record (Open Library's "Dune" with its ISBN) comes first.
    ASSERT_TRUE(c.results().first().toMap().contains("isbn"));
    QQuickItem* add = find(shown("externalSearchResults"), "resultAddButton");
    click(add);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.added(); }, 5000));
    EXPECT_EQ(titles(), QStringList({"Dune"}));

    // The same record again: the dialog; cancelling adds nothing.
    click(add);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("duplicateCancel") != nullptr; }, 5000));
    EXPECT_EQ(shown("duplicateTitle")->property("text").toString(), "Dune");
    click(shown("duplicateCancel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.prompts()->open().isEmpty(); }, 3000));
    EXPECT_EQ(titles(), QStringList({"Dune"}));

    // Back to the works.
    click(shown("externalSearchGridToggle"));
    settle();
    EXPECT_NE(shown("externalSearchWorks"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Core, ExternalSearchView, ::testing::Values(true), modeName);

} // namespace
