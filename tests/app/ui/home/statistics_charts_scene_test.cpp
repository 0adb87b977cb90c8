// The statistics' charts drawn offscreen over the real core: the tab and the page in a window tall
// enough for every section, their pictures checked for the ring's first slice and the current
// month's pink bar; names shown as typed; the timeline's note on a clicked point.

#include "app/ui/home/statistics_scene_fixture.h"

#include <QAbstractSeries>
#include <QImage>
#include <QTest>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Renders the statistics tab and page from three books and one collection, then checks grabbed
// pixels and the properties of named items. SetUp stores the data before a test opens a scope, and
// the expected values follow from it: one read book for the ring and this month's bar, two books
// of the 1960s for the timeline, one collection for the progress list. The author and collection
// names contain markup, so that a text item that interprets it can be told apart. The window has
// to be shown and settled before items are looked up or the picture is taken.
class StatisticsChartsScene : public StatisticsSceneTest
{
protected:
    void SetUp() override
    {
        StatisticsSceneTest::SetUp();
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        const QString weekAgo = QDateTime::currentDateTimeUtc().addDays(-7).toString(Qt::ISODate);
        // The finish time is the current moment, so the book falls in the current month on
        // whatever day the test runs.
        book({{"title", "Kindred"},
              {"author", "Octavia E. Butler"},
              {"reading_status", "read"},
              {"publication_year", 1979},
              {"started_reading_at", weekAgo.toStdString()},
              {"finished_reading_at", now.toStdString()}});
        book({{"title", "Dune"},
              {"author", "<b>Frank</b> Herbert"},
              {"reading_status", "to_read"},
              {"publication_year", 1965}});
        // The id is kept because the collection needs a member. With Dune (1965) this book also
        // makes the count of 2 for the 1960s, against 1 for the 1970s.
        const std::int64_t solaris =
            book({{"title", "Solaris"}, {"author", "Stanisław Lem"}, {"publication_year", 1961}});
        const Collection lem =
            awaitTask(api->createCollection(QStringLiteral("<i>Lem</i>"), std::nullopt));
        awaitTask(api->addBookToCollection(lem.id(), solaris));
    }

    // How many pixels of the picture inside `item` are close to `color` (every other one).
    static int pixelsNear(const QImage& picture, QQuickItem* item, QColor color, int within = 30)
    {
        // Scene coordinates serve directly as pixel coordinates of the picture, which holds while
        // the window has a device pixel ratio of 1.
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        int count = 0;
        // Steps of two in both directions visit about a quarter of the area, so a count of 200
        // stands for roughly 800 matching pixels.
        for (int y = int(box.top()); y < int(box.bottom()) && y < picture.height(); y += 2) {
            for (int x = int(box.left()); x < int(box.right()) && x < picture.width(); x += 2) {
                const QColor c = picture.pixelColor(x, y);
                // The three channel differences are summed, not compared one by one: (20, 190,
                // 135) against (16, 185, 129) gives 4 + 5 + 6 = 15, which is within 30.
                if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                        std::abs(c.blue() - color.blue()) <
                    within)
                    ++count;
            }
        }
        return count;
    }
};

// The single value makes each test of this suite run once, with the parameter true.
INSTANTIATE_TEST_SUITE_P(Bridge, StatisticsChartsScene, ::testing::Values(true), modeName);

TEST_P(StatisticsChartsScene, TheTabDrawsItsChartsAndShowsNamesAsTyped)
{
    open(StatisticsController::Scope::Tab);
    ASSERT_TRUE(showTab(controller.get(), 5200));
    settleTab(1500);
    for (const char* name :
         {"readingHabitsSection", "topAuthorsSection", "publicationTimelineSection",
          "monthlyProgressSection", "readingInsightsSection", "personalRecordsSection"})
        EXPECT_TRUE(shown(name)) << name;
    QQuickItem* ring = shown("statusRing");
    QQuickItem* months = shown("monthlyChart");
    ASSERT_TRUE(ring);
    ASSERT_TRUE(months);
    const QImage picture = window_->grabWindow();
    EXPECT_GT(pixelsNear(picture, ring, QColor("#10B981")), 200) << "the read slice comes first";
    EXPECT_GT(pixelsNear(picture, months, QColor(228, 56, 136), 60), 10)
        << "this month's bar is pink";

    // It starts false, so a missing author name fails the test too. The text property holds the
    // raw string in any format, which is why textFormat has to be checked as well.
    bool markupAsTyped = false;
    for (QQuickItem* name : ViewScene::itemsOfType<QQuickItem>(window_->contentItem()))
        if (name->objectName() == QLatin1String("authorName") &&
            name->property("text").toString() == QLatin1String("<b>Frank</b> Herbert"))
            markupAsTyped = name->property("textFormat").toInt() == Qt::PlainText;
    EXPECT_TRUE(markupAsTyped);
    QQuickItem* list = shown("collectionProgressList");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->property("count").toInt(), 1);
    EXPECT_GT(list->height(), 20) << "the list measured its row";

    // Clicking the 1960s' point tells its decade and count.
    QQuickItem* timeline = shown("decadeChartView");
    ASSERT_TRUE(timeline);
    // The chart converts data coordinates to a place inside its item: x 0 is the first decade, the
    // 1960s, and y 2 its number of books. The place must still be mapped to the scene before the
    // click.
    QPointF place;
    ASSERT_TRUE(QMetaObject::invokeMethod(timeline, "mapToPosition", Q_RETURN_ARG(QPointF, place),
                                          Q_ARG(QPointF, QPointF(0, 2)),
                                          Q_ARG(QAbstractSeries*, nullptr)));
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, timeline->mapToScene(place).toPoint());
    settle(100);
    QQuickItem* tip = shown("chartTooltip");
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->property("title"), "1960s");
    // The label appears as its translation key, so the expected text is the count followed by that
    // key.
    EXPECT_EQ(tip->property("detail"), "2 stat_chart_books_count");
    // The window is released here in the test body, before TearDown and the destruction of the
    // fixture's members.
    window_.reset();
}

TEST_P(StatisticsChartsScene, ThePageDrawsItsRingAndItsGoal)
{
    open(StatisticsController::Scope::Page);
    ASSERT_TRUE(showPage());
    // The page is resized after it is shown, so it has to settle again before the ring is looked
    // up and the picture grabbed.
    window_->resize(800, 4000);
    settle(1500);
    QQuickItem* ring = shown("statusRing");
    ASSERT_TRUE(ring);
    EXPECT_GT(pixelsNear(window_->grabWindow(), ring, QColor("#10B981")), 200);
    EXPECT_TRUE(shown("yearlyGoalCard"));
    EXPECT_FALSE(shown("monthlyChart")) << "the page has no monthly chart";
    window_.reset();
}

} // namespace
