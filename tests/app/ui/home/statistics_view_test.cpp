// The statistics page and the dashboard's tab offscreen over the real core: the page shows its
// cards and sections; the tab in edit mode lists every card and the sections it offers, builds its
// sections from the top without moving them, and gives every rated group its row.

#include "app/ui/home/statistics_scene_fixture.h"

#include "ui/home/dashboard/section_layout_model.h"

#include <QTest>

#include <algorithm>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class StatisticsView : public StatisticsSceneTest
{
protected:
    void SetUp() override
    {
        StatisticsSceneTest::SetUp();
        book({{"title", "Kindred"}, {"reading_status", "read"}, {"publication_year", 1979}});
        book({{"title", "Solaris"}, {"owned", false}, {"author", "Stanisław Lem"}});
    }
};

INSTANTIATE_TEST_SUITE_P(Bridge, StatisticsView, ::testing::Values(true), modeName);

TEST_P(StatisticsView, ThePageShowsItsCardsAndSections)
{
    open(StatisticsController::Scope::Page);
    ASSERT_TRUE(showPage());
    settle();
    for (const char* name : {"summaryCard_total_books", "summaryCard_oldest_book", "loanSection",
                             "borrowedSection", "section_yearly_goal", "yearlyGoalCard"})
        EXPECT_TRUE(shown(name)) << name;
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
    settleTab();
    EXPECT_TRUE(shown("summaryCard_total_books"));
    EXPECT_TRUE(shown("section_loan_statistics"));

    c->setEditing(true);
    settle(300);
    EXPECT_FALSE(shown("summaryCard_total_books"));
    EXPECT_TRUE(shown("summaryEditList"));
    EXPECT_TRUE(shown("sectionEditList"));
    for (const char* row : {"editRow_oldest_book", "editRow_completion", "editRow_loan_statistics",
                            "editRow_reading_habits", "editRow_personal_records"})
        EXPECT_TRUE(shown(row)) << row;
    EXPECT_FALSE(shown("editRow_monthly_progress")) << "no book has a finish date";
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

// The tab builds its sections over several frames, from the top: each frame shows the first
// sections of the order, and a section once shown stays where it is.
TEST_P(StatisticsView, TheTabBuildsItsSectionsFromTheTopWithoutMovingThem)
{
    open(StatisticsController::Scope::Tab);
    StatisticsController* c = controller.get();
    QStringList order;
    for (const QVariant& section : c->sections())
        order << section.toMap().value("id").toString();
    ASSERT_GE(order.size(), 4);

    ASSERT_TRUE(showTab(c));
    QHash<QString, double> placed;
    QStringList problems;
    int frames = 0;
    QObject::connect(window_.get(), &QQuickWindow::frameSwapped, window_.get(), [&] {
        QStringList present;
        for (const QString& id : order) {
            QQuickItem* item = shown(qPrintable("section_" + id));
            if (!item)
                continue;
            present << id;
            const double y = item->mapToScene(QPointF()).y();
            if (placed.contains(id) && placed.value(id) != y)
                problems << QString("%1 moved from %2 to %3").arg(id).arg(placed.value(id)).arg(y);
            placed.insert(id, y);
        }
        if (present != order.first(present.size()))
            problems << "shown out of order: " + present.join(", ");
        ++frames;
    });
    ASSERT_TRUE(untilSectionsBuilt(*window_));
    settle(300);
    EXPECT_EQ(placed.size(), order.size());
    EXPECT_GT(frames, 1);
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    for (qsizetype i = 1; i < order.size(); ++i)
        EXPECT_LT(placed.value(order[i - 1]), placed.value(order[i])) << order[i].toStdString();
    window_.reset();
}

// Hundreds of rated groups are shown a block at a time: in the end every group has its row,
// shelves first, each kind best rated first.
TEST_P(StatisticsView, EveryRatedGroupGetsItsRowInOrder)
{
    open(StatisticsController::Scope::Tab);
    StatisticsController* c = controller.get();
    ASSERT_TRUE(showTab(c, 6000));
    settleTab(100);
    StatisticsSnapshot figures = *c->snapshot();
    QStringList expected;
    for (int i = 0; i < 19; ++i) {
        figures.tagRatingGroups.append({QString("Shelf %1").arg(i), 10.0 - i * 0.25, 3});
        expected << QString("Shelf %1").arg(i);
    }
    for (int i = 0; i < 3; ++i) {
        figures.collectionRatingGroups.append({QString("Set %1").arg(i), 9.0 - i, 4});
        expected << QString("Set %1").arg(i);
    }
    c->apply(std::make_shared<const StatisticsSnapshot>(std::move(figures)));

    auto rowNames = [this] {
        QList<QQuickItem*> rows;
        for (QQuickItem* item : ViewScene::itemsOfType<QQuickItem>(window_->contentItem()))
            if (item->objectName() == QLatin1String("ratingGroupRow") && item->isVisible())
                rows << item;
        std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        QStringList names;
        for (QQuickItem* row : rows)
            names << row->property("modelData").toMap().value("name").toString();
        return names;
    };
    EXPECT_TRUE(waitFor([&] { return rowNames().size() == expected.size(); }));
    settle(200);
    EXPECT_EQ(rowNames(), expected);
    window_.reset();
}

// The arrow keys move a row past the next row on screen, not past a row that takes no room.
TEST_P(StatisticsView, AnArrowKeyStepsOverRowsThatAreNotShown)
{
    prefs().setString("statistics_section_order",
                      R"(["loan_statistics", "monthly_progress", "borrowed_statistics"])");
    open(StatisticsController::Scope::Tab);
    StatisticsController* c = controller.get();
    ASSERT_TRUE(showTab(c));
    settleTab();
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
