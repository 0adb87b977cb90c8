// The animations test screen: its cards and the sequence on a clock the test moves, and the
// screen in the real root, where its overlays stack over the shell's pages.

#include "app/support/manual_frame_clock.h"
#include "app/ui/frame/app_scene_fixture.h"
#include "app/ui/gamification/celebration_fixture.h"

#include "ui/gamification/celebrations/animations_test_controller.h"
#include "ui/gamification/overlays/achievement_pop_overlay.h"
#include "ui/gamification/overlays/badge_unlock_overlay.h"
#include "ui/gamification/overlays/book_complete_overlay.h"
#include "ui/gamification/overlays/goal_reached_overlay.h"
#include "ui/gamification/overlays/level_up_overlay.h"
#include "ui/gamification/overlays/plus_one_overlay.h"

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

QString kindOf(QObject* overlay)
{
    return QString::fromLatin1(overlay->metaObject()->className()).section("::", -1);
}

QStringList kinds(OverlayHost& layer)
{
    QStringList list;
    for (int i = 0; i < layer.count(); ++i)
        list << kindOf(layer.at(i));
    return list;
}

} // namespace

TEST(AnimationsTest, EachCardPlaysItsOverlayWithTheSampleValues)
{
    CelebrationClock c;
    c.service.pageLayer().mount();
    c.service.rootLayer().mount();
    AnimationsTestController screen(
        c.service, c.timers, [](const QString& k) { return "[" + k + "]"; },
        CelebrationService::Navigator::Page);
    const QVariantList cards = screen.cards();
    ASSERT_EQ(cards.size(), 6);
    EXPECT_EQ(cards[0].toMap()["title"].toString(), QString::fromUtf8("🏆 [anim_achievement_pop]"));
    EXPECT_EQ(cards[3].toMap()["title"].toString(), QString::fromUtf8("⬆️ [anim_level_up]"));
    EXPECT_EQ(cards[4].toMap()["color"].value<QColor>(), QColor("#009688"));
    // Only the teal is an exact colour; the others name a hue the screen may deepen to read.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cards[i].toMap()["exactColor"].toBool(), i == 4) << i;
    EXPECT_EQ(cards[5].toMap()["title"].toString(), "[anim_plus_one]");

    for (int i = 0; i < 6; ++i)
        screen.play(i);
    // The level-up and the badge cover the window; the others lie over the screen's pages.
    EXPECT_EQ(kinds(c.service.pageLayer()),
              QStringList({"AchievementPopOverlay", "GoalReachedOverlay", "BookCompleteOverlay",
                           "PlusOneOverlay"}));
    EXPECT_EQ(kinds(c.service.rootLayer()), QStringList({"BadgeUnlockOverlay", "LevelUpOverlay"}));
    auto* up = qobject_cast<LevelUpOverlay*>(c.service.rootLayer().at(1));
    EXPECT_EQ(up->property("tierLabel").toString(), "[level_bronze]");
    EXPECT_EQ(up->property("color").value<QColor>(), QColor("#C17A3F"));
    auto* badge = qobject_cast<BadgeUnlockOverlay*>(c.service.rootLayer().at(0));
    EXPECT_EQ(badge->pictureIndex(), 2);
    auto* book = qobject_cast<BookCompleteOverlay*>(c.service.pageLayer().at(2));
    EXPECT_EQ(book->property("title").toString(), "The Great Gatsby");
}

TEST(AnimationsTest, TheSequencePlaysThreeStepsAndStopsWhenTheScreenGoes)
{
    CelebrationClock c;
    c.service.pageLayer().mount();
    c.service.rootLayer().mount();
    auto screen = std::make_unique<AnimationsTestController>(
        c.service, c.timers, [](const QString& k) { return k; },
        CelebrationService::Navigator::Page);
    screen->playSequence();
    EXPECT_EQ(kinds(c.service.pageLayer()), QStringList({"AchievementPopOverlay"}));
    c.run(1500);
    EXPECT_EQ(kinds(c.service.pageLayer()),
              QStringList({"AchievementPopOverlay", "PlusOneOverlay"}));
    // The pop (3 s) is still fading out just before the level-up starts.
    c.run(1490);
    EXPECT_EQ(kinds(c.service.pageLayer()), QStringList({"AchievementPopOverlay"}));
    EXPECT_EQ(c.service.rootLayer().count(), 0);
    c.run(10);
    EXPECT_EQ(kinds(c.service.rootLayer()), QStringList({"LevelUpOverlay"}));
    auto* up = qobject_cast<LevelUpOverlay*>(c.service.rootLayer().at(0));
    EXPECT_EQ(up->property("tierLabel").toString(), "level_apprenti");
    EXPECT_EQ(up->property("icon").toString(), "collections_bookmark");

    // Leaving at 2,000 ms: the level-up never comes; what started plays on.
    c.run(6000);
    screen->playSequence();
    c.run(2000);
    screen.reset();
    EXPECT_EQ(c.timers.pendingCount(), 0u);
    EXPECT_EQ(c.service.pageLayer().count(), 2);
    c.run(3000);
    EXPECT_EQ(c.service.rootLayer().count(), 0);
    EXPECT_EQ(c.service.pageLayer().count(), 0);
}

class AnimationsScene : public AppScene
{
};

TEST_F(AnimationsScene, TwoTapsOnACardStackTwoOverlaysOverTheShellsPages)
{
    ManualFrameClock* clock = nullptr;
    startRoot([&](AppRoot& root) {
        auto frames = std::make_unique<ManualFrameClock>();
        clock = frames.get();
        root.state().celebrations().replaceClock(std::move(frames));
    });
    awaitTask(root_->router().go("/animations-test"));
    settle(100);
    ASSERT_NE(shown("animationsTestScreen"), nullptr);
    CelebrationService& celebrations = root_->state().celebrations();
    EXPECT_TRUE(celebrations.shellLayer().mounted());
    click("animationCard0");
    clock->advance(500);
    click("animationCard0");
    ASSERT_EQ(kinds(celebrations.shellLayer()),
              QStringList({"AchievementPopOverlay", "AchievementPopOverlay"}));
    settle(50);
    // The later one is drawn on top of the earlier, at the same place.
    auto* first = celebrations.shellLayer().at(0);
    auto* second = celebrations.shellLayer().at(1);
    EXPECT_LT(first->progress(), 1);
    EXPECT_EQ(second->progress(), 0);
    ASSERT_NE(shown("achievementPopOverlay"), nullptr);

    // The level-up card covers the whole window.
    click("animationCard3");
    EXPECT_EQ(kinds(celebrations.rootLayer()), QStringList({"LevelUpOverlay"}));
    settle(50);
    EXPECT_NE(shown("levelUpOverlay"), nullptr);

    // Leaving the screen leaves the window's overlay playing to its end.
    awaitTask(root_->router().go("/books"));
    settle(50);
    EXPECT_EQ(celebrations.rootLayer().count(), 1);
    clock->advance(4200);
    EXPECT_EQ(celebrations.rootLayer().count(), 0);
}
