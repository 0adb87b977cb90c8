/*
 * Runs each callback from its own single-shot QTimer, kept in a hash under a rising id until it
 * fires or is cancelled.
 */
#include "platform/timer_scheduler.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

namespace vellumora {

namespace {

class QtTimerScheduler : public TimerScheduler
{
public:
    Id start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        const Id id = ++last_;
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, fire = std::move(fire)] {
            // The entry goes before the callback runs, so cancelling this id inside fire() finds
            // nothing. deleteLater() postpones the deletion, because the timer's own signal is
            // still being delivered and the lambda is still in use.
            timers_.remove(id);
            timer->deleteLater();
            fire();
        });
        timers_.insert(id, timer);
        timer->start(delay);
        return id;
    }

    void cancel(Id id) override
    {
        if (QTimer* timer = timers_.take(id)) {
            timer->stop();
            timer->deleteLater();
        }
    }

private:
    Id last_ = 0;
    QHash<Id, QPointer<QTimer>> timers_;
};

} // namespace

TimerScheduler& TimerScheduler::system()
{
    static QtTimerScheduler scheduler;
    return scheduler;
}

} // namespace vellumora
