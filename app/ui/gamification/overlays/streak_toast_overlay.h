#pragma once

#include "celebration_overlay.h"

#include "platform/timer_scheduler.h"

#include <optional>

namespace vellumora {

// The daily streak toast: drops in at the top (400 ms), stays until 4,000 ms after it was made
// or a tap on the card, then runs its entrance backwards (at most 400 ms) and goes, once.
class StreakToastOverlay : public CelebrationOverlay
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the celebration service")
    Q_PROPERTY(QString headline MEMBER headline_ CONSTANT)
    Q_PROPERTY(QString message MEMBER message_ CONSTANT)
    Q_PROPERTY(double offset READ offset NOTIFY frame)
    Q_PROPERTY(double opacity READ opacity NOTIFY frame)
    Q_PROPERTY(double firePulse READ firePulse NOTIFY frame)
    Q_PROPERTY(QColor flameTop READ flameTop NOTIFY frame)
    Q_PROPERTY(QColor flameBottom READ flameBottom NOTIFY frame)

public:
    static constexpr double kEntranceMs = 400;
    static constexpr int kShownMs = 4000;
    static constexpr double kFirePulseMs = 800;

    // `headline`: the streak and the words for it ("5 days streak").
    StreakToastOverlay(FrameClock& clock, TimerScheduler& timers, QString headline, QString message,
                       QObject* parent = nullptr);
    ~StreakToastOverlay() override;

    QUrl view() const override;
    // The card: leaves now.
    void tap() override;

    double offset() const { return offset_; }
    double opacity() const { return opacity_; }
    double firePulse() const { return firePulse_; }
    QColor flameTop() const;
    QColor flameBottom() const;

protected:
    void evaluate() override;
    bool over() const override { return timeline_.reversed() && timeline_.finished(); }

private:
    void leave();

    TimerScheduler& timers_;
    std::optional<TimerScheduler::Id> stay_;
    QString headline_;
    QString message_;
    double offset_ = -100;
    double opacity_ = 0;
    double firePulse_ = 0;
};

} // namespace vellumora
