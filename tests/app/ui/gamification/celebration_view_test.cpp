// The overlay views in a window over a button, offscreen: which overlays let a tap through to
// the page beneath, which take it, and that one paint draws each overlay's particles.

#include "app/services/app_services_fixture.h"
#include "app/ui/gamification/celebration_fixture.h"
#include "app/ui/support/quiet_view_scene.h"

#include "ui/gamification/animation/particle_field.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

using Nav = CelebrationService::Navigator;

// Spins the real event loop for at least `ms` of wall time. Moving the test's frame clock does not
// by itself deliver Qt's queued events, so views and clicks get their turn here. Animation time
// stands still meanwhile.
void settleOverlays(int ms = 30)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Two times run side by side: `c.run()` moves the overlays, `settleOverlays()` lets Qt catch up
// with them. A test that moves the clock and then looks for an item or clicks needs both, in that
// order.
class OverlayViews : public AppServicesTest
{
protected:
    void SetUp() override
    {
        AppServicesTest::SetUp();
        scene_ = std::make_unique<QuietViewScene>(prefs());
        QString error;
        // The layer is declared after the button and so lies above it, both filling the window.
        // `taps` therefore counts just the clicks that no overlay kept. `host` is a required
        // property, so it has to be given at creation.
        window_ = scene_->scene.createWindow(
            R"(
            id: win
            width: 800; height: 600; visible: true
            required property OverlayHost host
            property int taps: 0
            Button { anchors.fill: parent; onClicked: win.taps++ }
            OverlayLayer { objectName: "layer"; anchors.fill: parent; host: win.host }
        )",
            QUrl(QStringLiteral("qrc:/test/celebrations.qml")),
            {{"host", QVariant::fromValue(&c.service.pageLayer())}}, error);
        ASSERT_NE(window_, nullptr) << error.toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        settleOverlays();
    }
    void TearDown() override
    {
        // The window goes first, in the reverse order of `SetUp()`, while the scene that created
        // it and the service owning its host still exist.
        window_.reset();
        scene_.reset();
        AppServicesTest::TearDown();
    }

    int taps() const { return window_->property("taps").toInt(); }
    void tap(QPoint at)
    {
        QTest::mouseClick(window_.get(), Qt::LeftButton, {}, at);
        settleOverlays();
    }
    // Frames until the layer is empty; the milliseconds it took.
    double untilEmpty(OverlayHost& layer)
    {
        // Steps of 10 ms round the result up: an overlay with 746 ms left gives 750, so callers
        // need a tolerance of one step. A layer that never empties returns 10000, which fails
        // their bounds instead of hanging the test.
        double spent = 0;
        while (layer.count() > 0 && spent < 10000) {
            c.run(10, 10);
            spent += 10;
        }
        settleOverlays();
        return spent;
    }

    CelebrationClock c;
    std::unique_ptr<QuietViewScene> scene_;
    std::unique_ptr<QQuickWindow> window_;
};

} // namespace

TEST_F(OverlayViews, ThePageLayerTakesTheScreensOverlaysAndThePillLetsEveryTapThrough)
{
    EXPECT_TRUE(c.service.pageLayer().mounted());
    c.service.showPlusOne(Nav::Page);
    ASSERT_EQ(c.service.pageLayer().count(), 1);
    // 300 ms into the pill's 1200, so it is still showing when the tap comes.
    c.run(300);
    settleOverlays();
    tap(QPoint(400, 300)); // on the pill, in the middle of the layer
    EXPECT_EQ(taps(), 1);
    EXPECT_EQ(c.service.pageLayer().count(), 1); // it cannot be skipped
}

TEST_F(OverlayViews, EveryOverlayBuildsItsView)
{
    const std::vector<std::pair<std::function<void()>, const char*>> cases = {
        {[&] { c.service.showAchievementPop(Nav::Page, "First book"); }, "achievementPopOverlay"},
        {[&] { c.service.showPlusOne(Nav::Page); }, "plusOneOverlay"},
        {[&] { c.service.showGoalReached(Nav::Page, 25, "Goal"); }, "goalReachedOverlay"},
        {[&] {
             c.service.showLevelUpIn(c.service.pageLayer(), "Bronze", 3, QColor("#C17A3F"),
                                     "menu_book", "Reader");
         },
         "levelUpOverlay"},
        {[&] {
             c.service.showBadgeUnlockIn(c.service.pageLayer(),
                                         "assets/images/badges/bibliophile.svg", QColor("#FF9800"),
                                         "Bibliophile", "New badge");
         },
         "badgeUnlockOverlay"},
        {[&] { c.service.showBookComplete(Nav::Page, "Dune", 1); }, "bookCompleteOverlay"},
        {[&] { c.service.showStreakToast(Nav::Page, 4); }, "streakToast"},
    };
    // Nothing clears the layer between cases, so earlier overlays may still be playing. Each view
    // is looked up by its own name 300 ms after its show, well before even the shortest overlay,
    // the 1200 ms pill, ends.
    for (const auto& [show, name] : cases) {
        SCOPED_TRACE(name);
        show();
        c.run(300);
        settleOverlays();
        EXPECT_NE(ViewScene::findShown(window_->contentItem(), name), nullptr);
    }
}

TEST_F(OverlayViews, OnlyThePopCardTakesTaps)
{
    c.service.showAchievementPop(Nav::Page, QStringLiteral("First book"));
    // 900 ms is 30 % of the pop's 3000: the drop-in is over and the card rests until 85 %, at 2550
    // ms. The centre measured here therefore still holds for the second tap, at 1200 ms.
    c.run(900);
    settleOverlays();
    auto* card = ViewScene::findShown(window_->contentItem(), "achievementPopCard");
    ASSERT_NE(card, nullptr);
    // Clicks are given in window coordinates, while the card's size is in its own.
    const QPointF centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
    // Beside the card: the button beneath, and the pop plays on.
    tap(QPoint(20, int(centre.y())));
    EXPECT_EQ(taps(), 1);
    c.run(300);
    EXPECT_EQ(c.service.pageLayer().count(), 1);
    // On the card: the pop ends within 200 ms, the button gets nothing.
    tap(centre.toPoint());
    EXPECT_EQ(taps(), 1);
    EXPECT_LE(untilEmpty(c.service.pageLayer()), 200);
}

TEST_F(OverlayViews, TheGoalEndsOnATapThatAlsoReachesThePage)
{
    c.service.showGoalReached(Nav::Page, 25, QStringLiteral("Goal reached!"));
    // Untouched, the goal would play for another 2000 ms from here, so emptying within 200 shows
    // that the tap ended it.
    c.run(1000);
    settleOverlays();
    auto* line = ViewScene::findShown(window_->contentItem(), "goalBooksLine");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->property("text").toString(), "25 [goal_books_this_year]");
    tap(QPoint(400, 300));
    EXPECT_EQ(taps(), 1);
    EXPECT_LE(untilEmpty(c.service.pageLayer()), 200);
}

TEST_F(OverlayViews, TheLevelUpTakesTheTapThatShortensIt)
{
    // No window layer in this scene: the level-up is put into this one.
    c.service.showLevelUpIn(c.service.pageLayer(), "Bronze", 3, QColor("#C17A3F"), "menu_book",
                            "Reader");
    // Still ahead of the exit, which begins at 87 % of 4200 ms, about 3654. From the tap it takes
    // 200 ms to reach the exit and 546 to play it, 746 together.
    c.run(1000);
    settleOverlays();
    tap(QPoint(400, 300));
    EXPECT_EQ(taps(), 0);
    EXPECT_NEAR(untilEmpty(c.service.pageLayer()), 746, 10);
}

TEST_F(OverlayViews, EachParticleFieldPaintsOncePerFrame)
{
    c.service.showGoalReached(Nav::Page, 25, QStringLiteral("Goal"));
    c.service.showBadgeUnlockIn(c.service.pageLayer(), "assets/images/badges/bibliophile.svg",
                                QColor("#FF9800"), "Bibliophile", "New badge");
    settleOverlays(100);
    const QList<ParticleField*> fields =
        ViewScene::itemsOfType<ParticleField>(window_->contentItem());
    // One field for the goal's fireworks, one for the badge.
    ASSERT_EQ(fields.size(), 2);
    for (int frame = 0; frame < 5; ++frame) {
        QList<int> before;
        for (ParticleField* f : fields)
            before << f->paints();
        // Exactly one frame, since 16 ms is also the default step. The grab then renders the
        // window at once, so each count must rise by one: fewer means a stale field, more a
        // repeated paint.
        c.run(16);
        window_->grabWindow();
        for (int i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(fields[i]->paints(), before[i] + 1);
            // The field covers what its particles reach in the window, not the whole window.
            const QRectF field(fields[i]->position(), fields[i]->size());
            // Particles may fly past the window's edge, and that part need not be covered.
            const QRectF reach =
                fields[i]->overlay()->particleBounds().intersected(QRectF(0, 0, 800, 600));
            EXPECT_TRUE(field.contains(reach)) << i;
        }
    }
    // The limit is 384,000 of the window's 480,000 square pixels.
    EXPECT_LT(fields[0]->width() * fields[0]->height(), 800 * 600 * 0.8);
}

TEST_F(OverlayViews, AFieldWithNoParticleInTheWindowHidesAndPaintsNothing)
{
    // The sparks start below the bottom edge and only rise once the timeline passes their delay.
    c.service.showLevelUpIn(c.service.pageLayer(), "Bronze", 3, QColor("#C17A3F"), "menu_book",
                            "Reader");
    settleOverlays(100);
    c.run(100); // the overlay shows already; every spark is still below the edge
    const QList<ParticleField*> fields =
        ViewScene::itemsOfType<ParticleField>(window_->contentItem());
    ASSERT_EQ(fields.size(), 1);
    EXPECT_FALSE(fields[0]->isVisible());
    // Without a forced render the zero below would prove nothing.
    window_->grabWindow();
    EXPECT_EQ(fields[0]->paints(), 0);
    c.run(1500);
    window_->grabWindow();
    EXPECT_TRUE(fields[0]->isVisible());
    EXPECT_GT(fields[0]->paints(), 0);
}

TEST_F(OverlayViews, TheLayerGoingDropsItsOverlays)
{
    c.service.showStreakToast(Nav::Page, 4);
    c.service.showBookComplete(Nav::Page, "Dune", 1);
    EXPECT_EQ(c.service.pageLayer().count(), 2);
    // Destroying the window takes its `OverlayLayer` along, which unmounts the host. The host
    // itself belongs to the service and can still be asked afterwards.
    window_.reset();
    EXPECT_FALSE(c.service.pageLayer().mounted());
    EXPECT_EQ(c.service.pageLayer().count(), 0);
    // The next screen's overlay falls back to the window's layer.
    c.service.showPlusOne(Nav::Shell);
    EXPECT_EQ(c.service.rootLayer().count(), 1);
}
