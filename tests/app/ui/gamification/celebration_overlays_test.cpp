// The celebration overlays on a frame clock the test moves: their values at given times, how
// long each lasts, what a tap does to it, and the particles they draw.

#include "app/ui/gamification/celebration_fixture.h"

#include "ui/gamification/overlays/achievement_pop_overlay.h"
#include "ui/gamification/overlays/badge_unlock_overlay.h"
#include "ui/gamification/overlays/book_complete_overlay.h"
#include "ui/gamification/overlays/goal_reached_overlay.h"
#include "ui/gamification/overlays/level_up_overlay.h"
#include "ui/gamification/overlays/plus_one_overlay.h"
#include "ui/gamification/overlays/streak_toast_overlay.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

using Nav = CelebrationService::Navigator;

class Overlays : public ::testing::Test
{
protected:
    CelebrationClock c;
    // No view shows the navigator layers here: everything lands in the window's layer.
    OverlayHost& layer() { return c.service.rootLayer(); }
};

} // namespace

TEST_F(Overlays, ThePopHasDroppedInAt900MsAndTakesItsDefaults)
{
    c.service.showAchievementPop(Nav::Page, QStringLiteral("First book"));
    auto* pop = c.top<AchievementPopOverlay>(layer());
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->property("icon").toString(), "stars");
    EXPECT_EQ(pop->property("color").value<QColor>(), QColor("#FFC107"));
    EXPECT_EQ(pop->property("label").toString(), "[achievement_unlocked]");
    EXPECT_DOUBLE_EQ(pop->offset(), -100);
    EXPECT_DOUBLE_EQ(pop->opacity(), 0);

    c.run(900);
    EXPECT_DOUBLE_EQ(pop->offset(), 0);
    EXPECT_DOUBLE_EQ(pop->opacity(), 1);
    EXPECT_NEAR(pop->scale(), 1.0, 1e-9);

    // A tap on the card ends it within 200 ms.
    pop->tap();
    EXPECT_LE(c.runUntilEmpty(layer()), 200);
}

TEST_F(Overlays, EachOverlayLastsItsDurationUntouched)
{
    struct Case
    {
        const char* name;
        std::function<void()> show;
        double ms;
    };
    const Case cases[] = {
        {"pill", [&] { c.service.showPlusOne(Nav::Page); }, 1200},
        {"pop", [&] { c.service.showAchievementPop(Nav::Page, "x"); }, 3000},
        {"goal", [&] { c.service.showGoalReached(Nav::Page, 3, "x"); }, 3000},
        {"level-up", [&] { c.service.showLevelUp("Bronze", 3, Qt::red, "menu_book", "x"); }, 4200},
        {"badge", [&] { c.service.showBadgeUnlock("x", "y"); }, 2500},
        {"book", [&] { c.service.showBookComplete(Nav::Page, "x", 1); }, 2800},
    };
    for (const Case& k : cases) {
        k.show();
        ASSERT_EQ(layer().count(), 1) << k.name;
        QSignalSpy removed(&layer(), &OverlayHost::countChanged);
        c.run(k.ms - 1);
        EXPECT_EQ(layer().count(), 1) << k.name;
        c.run(1);
        EXPECT_EQ(layer().count(), 0) << k.name << " is removed at exactly " << k.ms << " ms";
        c.run(500);
        EXPECT_EQ(removed.count(), 1) << k.name << " is removed once";
    }
}

TEST_F(Overlays, ALevelUpTappedBeforeItsExitEndsAbout746MsLater)
{
    c.service.showLevelUp("Bronze", 12, Qt::blue, "menu_book", "Reader");
    auto* up = c.top<LevelUpOverlay>(layer());
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->property("level").toInt(), 12);
    EXPECT_EQ(up->property("eyebrow").toString(), "[LEVEL_UP]");

    c.run(1000);
    up->tap();
    // 200 ms to reach the exit, then its 546 ms at the normal pace.
    EXPECT_NEAR(1000 + c.runUntilEmpty(layer()), 1746, 2);

    // During the exit a tap changes nothing.
    c.service.showLevelUp("Bronze", 3, Qt::blue, "menu_book", "Reader");
    up = c.top<LevelUpOverlay>(layer());
    c.run(3700);
    up->tap();
    EXPECT_NEAR(3700 + c.runUntilEmpty(layer()), 4200, 1);
}

TEST_F(Overlays, TheLevelUpBuildsItsRingMedallionAndLabelsInOrder)
{
    c.service.showLevelUp("Bronze", 3, Qt::blue, "menu_book", "Reader");
    auto* up = c.top<LevelUpOverlay>(layer());
    c.run(420); // 0.1: the ring has not begun, the presence is full
    EXPECT_DOUBLE_EQ(up->presence(), 1);
    EXPECT_DOUBLE_EQ(up->ring(), 0);
    EXPECT_DOUBLE_EQ(up->textOpacity(), 0);
    c.run(1764); // 0.52: ring full, medallion settled, labels in place
    EXPECT_DOUBLE_EQ(up->ring(), 1);
    EXPECT_NEAR(up->medallion(), 1, 0.01);
    EXPECT_DOUBLE_EQ(up->textOpacity(), 1);
    EXPECT_DOUBLE_EQ(up->textOffset(), 0);
    EXPECT_GE(up->glow(), 0.35);
    EXPECT_LE(up->glow(), 0.8);
}

TEST_F(Overlays, TheBookCompleteCountsItsXpAndTurnsTheCover)
{
    c.service.showBookComplete(Nav::Page, "Dune", 50);
    auto* book = c.top<BookCompleteOverlay>(layer());
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->property("subtitle").toString(), QString::fromUtf8("📖 Book Complete!"));
    EXPECT_FALSE(book->checked());
    c.run(400); // cover at ease-in-out(0.476): still the open book
    EXPECT_FALSE(book->checked());
    c.run(400); // 800 ms, cover ≈ 0.96: the check mark
    EXPECT_TRUE(book->checked());
    EXPECT_LT(book->xpCount(), 50);
    c.run(1160); // 1,960 ms = 70 %
    EXPECT_NEAR(book->xpCount(), 50, 1e-6);
    EXPECT_EQ(book->xpText(), "+50 XP");

    // The front turns about its left edge: that edge stays, the right one comes nearer.
    const QMatrix4x4 m = book->coverTransform();
    EXPECT_NEAR(m.map(QVector3D(0, 0, 0)).x(), 0, 1e-3);
    EXPECT_LT(m.map(QVector3D(100, 65, 0)).x(), 100);
    const double freeEdge = m.map(QVector3D(100, 130, 0)).y() - m.map(QVector3D(100, 0, 0)).y();
    EXPECT_GT(freeEdge, 130 * 1.05);

    c.service.showBookComplete(Nav::Page, "One", 1, QStringLiteral("Read!"));
    book = c.top<BookCompleteOverlay>(layer());
    EXPECT_EQ(book->property("subtitle").toString(), "Read!");
    c.run(2800);
    EXPECT_EQ(book->xpText(), "+1 XP");
}

TEST_F(Overlays, GoalFireworksAreDrawnOnceFromTheOverlaysOwnGenerator)
{
    c.service.setSeed(42);
    c.service.showGoalReached(Nav::Page, 25, "Goal!");
    c.service.setSeed(42);
    c.service.showGoalReached(Nav::Page, 25, "Goal!");
    c.service.showGoalReached(Nav::Page, 25, "Goal!");
    auto* a = qobject_cast<GoalReachedOverlay*>(layer().at(0));
    auto* b = qobject_cast<GoalReachedOverlay*>(layer().at(1));
    auto* other = qobject_cast<GoalReachedOverlay*>(layer().at(2));
    ASSERT_EQ(a->fireworks().size(), 72u);
    EXPECT_EQ(a->property("booksLine").toString(), "[goal_books_read_this_year 25]");
    int sameAsOther = 0;
    for (std::size_t i = 0; i < a->fireworks().size(); ++i) {
        const auto& f = a->fireworks()[i];
        EXPECT_DOUBLE_EQ(f.distance, b->fireworks()[i].distance);
        sameAsOther += f.distance == other->fireworks()[i].distance;
        EXPECT_GE(f.centreX, 0.2);
        EXPECT_LT(f.centreX, 0.8);
        EXPECT_GE(f.centreY, 0.2);
        EXPECT_LT(f.centreY, 0.6);
        EXPECT_GE(f.distance, 40);
        EXPECT_LT(f.distance, 120);
        EXPECT_GE(f.size, 3);
        EXPECT_LT(f.size, 9);
        EXPECT_LT(f.delay, 0.4);
        // Twelve per burst, evenly round.
        EXPECT_DOUBLE_EQ(f.centreX, a->fireworks()[i - i % 12].centreX);
    }
    EXPECT_LT(sameAsOther, 72);

    // Before the clock moves every particle sits at its burst's point of the cycle.
    a->layoutParticles(QSizeF(1000, 500));
    ASSERT_EQ(a->particles().size(), 72u);
    EXPECT_DOUBLE_EQ(a->particles()[0].opacity, 0); // launch is 0 at the start
    c.run(1500);
    a->layoutParticles(QSizeF(1000, 500));
    EXPECT_GT(a->particles()[0].opacity, 0);
}

TEST_F(Overlays, TheStreakToastLeavesAfterFourSecondsOrATapAndOnlyOnce)
{
    c.service.showStreakToast(Nav::Page, 5);
    auto* toast = c.top<StreakToastOverlay>(layer());
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->property("headline").toString(), "[days_streak_count 5]");
    c.run(400);
    EXPECT_DOUBLE_EQ(toast->offset(), 0);
    EXPECT_DOUBLE_EQ(toast->opacity(), 1);
    c.run(3599);
    EXPECT_EQ(layer().count(), 1);
    EXPECT_NEAR(3999 + c.runUntilEmpty(layer()), 4400, 1);

    // A tap during the entrance runs it back from where it stands.
    c.service.showStreakToast(Nav::Page, 5);
    toast = c.top<StreakToastOverlay>(layer());
    c.run(200);
    toast->tap();
    EXPECT_LE(c.runUntilEmpty(layer()), 400);

    // A tap during the timed exit: the exit goes on, the toast goes once.
    c.service.showStreakToast(Nav::Page, 9);
    toast = c.top<StreakToastOverlay>(layer());
    QSignalSpy finished(toast, &CelebrationOverlay::finished);
    c.run(4100);
    toast->tap();
    EXPECT_NEAR(4100 + c.runUntilEmpty(layer()), 4400, 1);
    c.run(1000);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(Overlays, ALayerThatGoesDropsItsOverlaysAndTheirTimers)
{
    c.service.pageLayer().mount();
    c.service.showStreakToast(Nav::Page, 5);
    c.service.showPlusOne(Nav::Page);
    EXPECT_EQ(c.service.pageLayer().count(), 2);
    EXPECT_EQ(c.timers.pendingCount(), 1u);
    c.service.pageLayer().unmount();
    EXPECT_EQ(c.service.pageLayer().count(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(c.timers.pendingCount(), 0u);
    EXPECT_EQ(c.clock->holders(), 0);
}
