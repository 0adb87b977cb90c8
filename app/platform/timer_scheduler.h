#pragma once

#include <chrono>
#include <functional>

namespace vellumora {

// One-shot timers behind a seam, so that tests move time themselves. Callbacks run on the event
// loop of the thread that started them.
class TimerScheduler
{
public:
    using Id = int;

    virtual ~TimerScheduler() = default;

    // Calls `fire` once after `delay`; the id cancels it.
    virtual Id start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    // Nothing happens for an id that fired or was cancelled already.
    virtual void cancel(Id id) = 0;

    // Qt timers.
    static TimerScheduler& system();
};

} // namespace vellumora
