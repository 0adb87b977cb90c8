/*
 * Slides a toast in, lets it stay and takes it out by running the same timeline backwards, so
 * evaluate() serves both directions. The stay ends by the timer started in the constructor or by a
 * tap, and both go through leave(). The flame colours follow a separate pulse.
 */
#include "streak_toast_overlay.h"

#include "celebration_colors.h"
#include "ui/gamification/animation/easing.h"

#include <QPointer>

namespace vellumora {

using namespace celebration;

StreakToastOverlay::StreakToastOverlay(FrameClock& clock, TimerScheduler& timers, QString headline,
                                       QString message, QObject* parent)
    : CelebrationOverlay(clock, kEntranceMs, parent), timers_(timers),
      headline_(std::move(headline)), message_(std::move(message))
{
    // The callback checks a QPointer, which turns null if the toast is destroyed first.
    QPointer<StreakToastOverlay> self(this);
    stay_ = timers_.start(std::chrono::milliseconds(kShownMs), [self] {
        if (!self)
            return;
        // The timer has fired, so its handle is dropped and the destructor will not cancel it.
        self->stay_.reset();
        self->leave();
    });
    evaluate();
}

StreakToastOverlay::~StreakToastOverlay()
{
    if (stay_)
        timers_.cancel(*stay_);
}

QUrl StreakToastOverlay::view() const
{
    return QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/gamification/overlays/StreakToast.qml"));
}

void StreakToastOverlay::tap()
{
    leave();
}

void StreakToastOverlay::leave()
{
    // A second reason to leave while leaving changes nothing: the exit goes on from where it is.
    timeline_.reverse();
}

void StreakToastOverlay::evaluate()
{
    const double t = timeline_.value();
    // EaseOutBack runs past its target, so the offset briefly goes above 0 before it settles.
    offset_ = interval(0, 1, Curve::EaseOutBack, -100, 0, t);
    opacity_ = interval(0, 1, Curve::EaseIn, 0, 1, t);
    firePulse_ = timeline_.pingPong(kFirePulseMs);
}

QColor StreakToastOverlay::flameTop() const
{
    return celebration::flameTop(firePulse_);
}

QColor StreakToastOverlay::flameBottom() const
{
    return celebration::flameBottom(firePulse_);
}

} // namespace vellumora
