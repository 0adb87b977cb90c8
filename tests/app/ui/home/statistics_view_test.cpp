// The statistics page and the dashboard's tab offscreen over the real core: the page shows its
// cards and sections; the tab in edit mode lists every card and section for arranging.

#include "app/ui/home/statistics_fixture.h"
#include "app/ui/home/statistics_tab_window.h"
#include "app/ui/support/view_scene.h"

#include "ui/frame/route_page.h"
#include "ui/home/section_layout_model.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class StatisticsView : public StatisticsTest
{
protected:
    void SetUp() override
    {
        StatisticsTest::SetUp();
        scene_ = std::make_unique<ViewScene>(*settings);
        book({{"title", "Kindred"}, {"reading_status", "read"}, {"publication_year", 1979}});
        book({{"title", "Solaris"}, {"owned", false}, {"author", "Stanisław Lem"}});
    }
    void TearDown() override
    {
        window_.reset();
        routePage_.reset();
        scene_.reset();
        StatisticsTest::TearDown();
    }

    QQuickItem* shown(const char* name) const
    {
        return ViewScene::findShown(window_->contentItem(), name);
    }
    void settle(int ms = 900)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The tab of `c` alone in a window; false (with the error said) when it fails.
    bool showTab(StatisticsController* c)
    {
        QString error;
        window_ =
            showStatisticsTab(*scene_->engine(), *c, QUrl::fromLocalFile(path("Tab.qml")), error);
        if (!window_)
            ADD_FAILURE() << error.toStdString();
        return window_ != nullptr;
    }

    std::unique_ptr<ViewScene> scene_;
    std::unique_ptr<RoutePage> routePage_;
    std::unique_ptr<QQuickWindow> window_;
};

INSTANTIATE_TEST_SUITE_P(Bridge, StatisticsView, ::testing::Values(true), modeName);

TEST_P(StatisticsView, ThePageShowsItsCardsAndSections)
{
    open(StatisticsController::Scope::Page);
    RoutePage::Contents contents;
    contents.screen = QStringLiteral("StatisticsScreen");
    routePage_ = std::make_unique<RoutePage>(contents);
    routePage_->setController(controller.release());
    QString error;
    window_ = scene_->showPage("StatisticsScreen", routePage_.get(),
                               QUrl::fromLocalFile(path("Scene.qml")), error);
    ASSERT_TRUE(window_) << error.toStdString();
    settle();
    for (const char* name :
         {"summaryCard_total_books", "summaryCard_oldest_book", "loanSection", "borrowedSection"})
        EXPECT_TRUE(shown(name)) << name;
    EXPECT_FALSE(shown("section_yearly_goal")) << "no title over an empty body";
    EXPECT_FALSE(shown("statisticsEmptyState"));
    EXPECT_FALSE(shown("operationLogSection")) << "the viewer is off";
    // The window is 800 wide: compact, so "no borrowed books" is not the case here but the
    // borrowed list sits under the tile.
    QQuickItem* borrowed = shown("borrowedRow");
    ASSERT_TRUE(borrowed);
}

TEST_P(StatisticsView, TheTabInEditModeListsEveryCardAndSection)
{
    open(StatisticsController::Scope::Tab);
    StatisticsController* c = controller.get();
    ASSERT_TRUE(showTab(c));
    settle();
    EXPECT_TRUE(shown("summaryCard_total_books"));
    EXPECT_TRUE(shown("section_loan_statistics"));

    c->setEditing(true);
    settle(300);
    EXPECT_FALSE(shown("summaryCard_total_books"));
    EXPECT_TRUE(shown("summaryEditList"));
    EXPECT_TRUE(shown("sectionEditList"));
    for (const char* row : {"editRow_oldest_book", "editRow_completion", "editRow_loan_statistics"})
        EXPECT_TRUE(shown(row)) << row;
    EXPECT_FALSE(shown("editRow_reading_habits")) << "its content is not drawn yet";
    EXPECT_FALSE(shown("section_loan_statistics"));

    c->summaryLayout()->toggle("completion");
    c->setEditing(false);
    settle(300);
    EXPECT_FALSE(shown("summaryCard_completion"));
    EXPECT_TRUE(shown("summaryCard_oldest_book"));

    // Every section hidden: the cards and the edit bar stay, so the sections can come back.
    for (const QString& id : c->sectionLayout()->visibleIds())
        c->sectionLayout()->toggle(id);
    settle(300);
    EXPECT_FALSE(shown("section_loan_statistics"));
    EXPECT_TRUE(shown("summaryCard_oldest_book"));
    EXPECT_TRUE(shown("sectionsEdit"));
    window_.reset();
}

// The arrow keys move a row past the next row on screen, not past a row that takes no room.
TEST_P(StatisticsView, AnArrowKeyStepsOverRowsThatAreNotShown)
{
    prefs().setString("statistics_section_order",
                      R"(["loan_statistics", "top_authors", "borrowed_statistics"])");
    open(StatisticsController::Scope::Tab);
    StatisticsController* c = controller.get();
    ASSERT_TRUE(showTab(c));
    settle();
    c->setEditing(true);
    settle(300);
    QQuickItem* row = shown("editRow_borrowed_statistics");
    ASSERT_TRUE(row);
    row->forceActiveFocus();
    QTest::keyClick(window_.get(), Qt::Key_Up);
    settle(300);
    EXPECT_EQ(c->sectionLayout()->visibleIds().first(), "borrowed_statistics");
    window_.reset();
}

} // namespace
