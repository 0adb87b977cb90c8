#pragma once

#include "celebration_service.h"
#include "platform/timer_scheduler.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <set>

namespace vellumora {

// The developer screen that plays every celebration overlay with sample values, one card each,
// and a sequence of three: the pop, the pill 1,500 ms later and the level-up at 3,000 ms. Steps
// not yet played are dropped when the screen goes.
class AnimationsTestController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    // [{title, description, color}] in card order.
    Q_PROPERTY(QVariantList cards READ cards CONSTANT)

public:
    static constexpr int kSequenceStepMs = 1500;

    enum Card { AchievementPop, GoalReached, BadgeUnlock, LevelUp, BookComplete, PlusOne };
    Q_ENUM(Card)

    using Translate = std::function<QString(const QString&)>;

    AnimationsTestController(CelebrationService& celebrations, TimerScheduler& timers,
                             Translate translate, CelebrationService::Navigator navigator,
                             QObject* parent = nullptr);
    ~AnimationsTestController() override;

    QVariantList cards() const;
    Q_INVOKABLE void play(int card);
    // Starts a sequence and returns; a second press plays a second one alongside.
    Q_INVOKABLE void playSequence();

private:
    QString tierLabel(int level) const;
    void after(int ms, std::function<void()> step);

    CelebrationService& celebrations_;
    TimerScheduler& timers_;
    Translate translate_;
    CelebrationService::Navigator navigator_;
    std::set<TimerScheduler::Id> pending_;
};

} // namespace vellumora
