#pragma once

// Waiting on a TimerScheduler from a coroutine, so that tests move the time of every delay and
// time limit themselves.

#include "platform/timer_scheduler.h"
#include "utils/async/detached.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace vellumora {

namespace scheduled_wait_detail {

// Plain pointers only: GCC 12 may destroy a co_await operand twice, so an awaiter must have
// nothing to destroy.
struct TimerAwaiter
{
    TimerScheduler* timers;
    std::chrono::milliseconds delay;
    bool await_ready() const { return delay.count() <= 0; }
    void await_suspend(std::coroutine_handle<> waiter) const
    {
        timers->start(delay, [waiter] { waiter.resume(); });
    }
    void await_resume() const {}
};

// Whichever comes first of a task's outcome and a time limit; the later one changes nothing.
template <class T> struct Race
{
    std::optional<T> value;
    std::exception_ptr error;
    bool settled = false;
    std::coroutine_handle<> waiter;

    void settle()
    {
        if (settled)
            return;
        settled = true;
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
};

template <class T> struct RaceAwaiter
{
    Race<T>* race;
    bool await_ready() const { return race->settled; }
    void await_suspend(std::coroutine_handle<> waiter) const { race->waiter = waiter; }
    void await_resume() const {}
};

template <class T> QCoro::Task<void> runRacer(QCoro::Task<T> task, std::shared_ptr<Race<T>> race)
{
    try {
        T value = co_await std::move(task);
        if (!race->settled)
            race->value = std::move(value);
    } catch (...) {
        if (!race->settled)
            race->error = std::current_exception();
    }
    race->settle();
}

} // namespace scheduled_wait_detail

// Completes `delay` from now on the scheduler's clock.
inline QCoro::Task<void> waitOn(TimerScheduler& timers, std::chrono::milliseconds delay)
{
    co_await scheduled_wait_detail::TimerAwaiter{&timers, delay};
}

// The task's value, or none when `limit` passes first (its late answer, or failure, is dropped);
// a failure before the limit is rethrown.
template <class T>
QCoro::Task<std::optional<T>> withinTime(TimerScheduler& timers, std::chrono::milliseconds limit,
                                         QCoro::Task<T> task)
{
    auto race = std::make_shared<scheduled_wait_detail::Race<T>>();
    runDetached(scheduled_wait_detail::runRacer(std::move(task), race));
    const TimerScheduler::Id timer = timers.start(limit, [race] { race->settle(); });
    co_await scheduled_wait_detail::RaceAwaiter<T>{race.get()};
    timers.cancel(timer);
    if (race->error)
        std::rethrow_exception(race->error);
    co_return std::move(race->value);
}

} // namespace vellumora
