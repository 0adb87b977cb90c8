/*
 * Keeps callbacks under absolute due times and runs them inside advance(), on the caller's thread,
 * without real waiting.
 */
#pragma once

// One-shot timers on a clock the test moves itself.

#include "platform/timer_scheduler.h"

#include <QtGlobal>

#include <functional>
#include <map>
#include <utility>

namespace vellumora::testing {

class FakeTimers : public TimerScheduler
{
public:
    Id start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        pending_[++last_] = {now_ + delay.count(), std::move(fire)};
        return last_;
    }
    void cancel(Id id) override { pending_.erase(id); }

    void advance(qint64 ms)
    {
        const qint64 until = now_ + ms;
        for (;;) {
            auto next = pending_.end();
            // The strict < keeps the lowest id among equal due times, so timers due together fire
            // in start order.
            for (auto it = pending_.begin(); it != pending_.end(); ++it)
                if (it->second.first <= until &&
                    (next == pending_.end() || it->second.first < next->second.first))
                    next = it;
            if (next == pending_.end())
                break;
            // The clock stands at the due time while the callback runs, so a timer restarted there
            // counts from it: under advance(100) from 0, a 30 ms timer that restarts itself fires
            // at 30, 60 and 90.
            now_ = next->second.first;
            auto fire = std::move(next->second.second);
            // Erased before the call, so the callback can start or cancel timers freely.
            pending_.erase(next);
            fire();
        }
        now_ = until;
    }
    std::size_t pendingCount() const { return pending_.size(); }
    // The fake clock's time in milliseconds (what the timers fire on).
    qint64 now() const { return now_; }

private:
    Id last_ = 0;
    qint64 now_ = 0;
    std::map<Id, std::pair<qint64, std::function<void()>>> pending_;
};

} // namespace vellumora::testing
