/*
 * Drives a screen of sample celebrations: cards() describes the cards and play() starts the one at
 * a given position. playSequence() shows one overlay at once and hands two more to after(), which
 * schedules them on the shared timer service. The ids of waiting steps are kept in pending_ until
 * they run, so that the destructor can cancel them; all of this expects one thread.
 */
#include "animations_test_controller.h"

#include "ui/gamification/progress/gamification_tables.h"

#include <QColor>

namespace vellumora {

namespace {

// Texts of one card, as translation keys. The rows below must keep the order of the Card enum,
// because a card's position in the list is the number play() switches on.
struct CardInfo
{
    // Put before the translated title as it is, so it carries its own trailing space.
    const char* prefix;
    const char* titleKey;
    const char* descriptionKey;
    // Written without an alpha byte; QColor::fromRgb ignores alpha and gives an opaque colour.
    QRgb color;
    // The card's colour is this exact value; the others name a hue whose shade is ours.
    bool exact = false;
};

// clang-format off
const CardInfo kCards[] = {
    {"🏆 ", "anim_achievement_pop", "anim_achievement_pop_desc", 0xFFC107},
    {"🎯 ", "anim_goal_reached", "anim_goal_reached_desc", 0x4CAF50},
    {"🏅 ", "anim_badge_unlock", "anim_badge_unlock_desc", 0x9C27B0},
    {"⬆️ ", "anim_level_up", "anim_level_up_desc", 0x2196F3},
    {"📚 ", "anim_book_complete", "anim_book_complete_desc", 0x009688, true},
    {"", "anim_plus_one", "anim_plus_one_desc", 0xFF9800},
};
// clang-format on

} // namespace

// The service and the timers are held by reference and must outlive this object. The translate
// function is called without a check, so it must not be empty.
AnimationsTestController::AnimationsTestController(CelebrationService& celebrations,
                                                   TimerScheduler& timers, Translate translate,
                                                   CelebrationService::Navigator navigator,
                                                   QObject* parent)
    : QObject(parent), celebrations_(celebrations), timers_(timers),
      translate_(std::move(translate)), navigator_(navigator)
{
}

AnimationsTestController::~AnimationsTestController()
{
    // The screen went: the steps not yet played go with it.
    for (TimerScheduler::Id id : pending_)
        timers_.cancel(id);
}

QVariantList AnimationsTestController::cards() const
{
    // Built anew on each call, with the texts in the language of that moment. The property is
    // CONSTANT, so bindings are not told of a later language change.
    QVariantList list;
    for (const CardInfo& card : kCards) {
        list.append(QVariantMap{
            {QStringLiteral("title"),
             QString::fromUtf8(card.prefix) + translate_(QLatin1String(card.titleKey))},
            {QStringLiteral("description"), translate_(QLatin1String(card.descriptionKey))},
            {QStringLiteral("color"), QColor::fromRgb(card.color)},
            {QStringLiteral("exactColor"), card.exact},
        });
    }
    return list;
}

QString AnimationsTestController::tierLabel(int level) const
{
    // The tier names are translated on each call, not kept.
    return gamification::trackLevelLabel(level, gamification::trackTierNames(translate_));
}

void AnimationsTestController::play(int card)
{
    // Badge unlock and level-up take no navigator, as the service shows them in its root layer;
    // the others follow the layer of this screen. A number outside the enum does nothing.
    switch (card) {
    case AchievementPop:
        celebrations_.showAchievementPop(navigator_,
                                         translate_(QStringLiteral("achievement_first_book")),
                                         QStringLiteral("auto_stories"), QColor(0xFF, 0xC1, 0x07));
        break;
    case GoalReached:
        celebrations_.showGoalReached(navigator_, 25,
                                      translate_(QStringLiteral("yearly_goal_reached")));
        break;
    case BadgeUnlock:
        celebrations_.showBadgeUnlock(translate_(QStringLiteral("level_bibliophile")),
                                      translate_(QStringLiteral("new_badge_unlocked")));
        break;
    case LevelUp:
        celebrations_.showLevelUp(tierLabel(3), 3, QColor(0xC1, 0x7A, 0x3F),
                                  QStringLiteral("menu_book"),
                                  translate_(QStringLiteral("track_reader")));
        break;
    case BookComplete:
        celebrations_.showBookComplete(navigator_, QStringLiteral("The Great Gatsby"), 50);
        break;
    case PlusOne:
        celebrations_.showPlusOne(navigator_);
        break;
    default:
        break;
    }
}

void AnimationsTestController::after(int ms, std::function<void()> step)
{
    // The callback needs its own timer id, which is known only after start() returns, so both
    // share it through this pointer. The timer must therefore not fire inside start(): the erase
    // would come before the insert and leave a spent id in the set.
    auto id = std::make_shared<TimerScheduler::Id>(0);
    *id = timers_.start(std::chrono::milliseconds(ms), [this, id, step = std::move(step)] {
        // Forgotten before the step runs, so the destructor cancels only timers still waiting.
        pending_.erase(*id);
        step();
    });
    pending_.insert(*id);
}

void AnimationsTestController::playSequence()
{
    // Made now and copied into the last step, while the track name is translated when that step
    // runs.
    const QString label = tierLabel(2);
    celebrations_.showAchievementPop(navigator_, translate_(QStringLiteral("achievement_streak_7")),
                                     QStringLiteral("local_fire_department"),
                                     QColor(0xF4, 0x43, 0x36));
    after(kSequenceStepMs, [this] { celebrations_.showPlusOne(navigator_); });
    // Both delays count from the press, not from the step before. A second press 1,000 ms later
    // has its pill at 2,500 ms and its level-up at 4,000 ms, between and after those of the first.
    after(2 * kSequenceStepMs, [this, label] {
        celebrations_.showLevelUp(label, 2, QColor(0x42, 0xA5, 0xF5),
                                  QStringLiteral("collections_bookmark"),
                                  translate_(QStringLiteral("track_collector")));
    });
}

} // namespace vellumora
