#pragma once

#include "app/support/await_task.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>

#include <chrono>
#include <functional>

namespace vellumora::testing {

// Runs the event loop until `done` holds or `ms` have passed; whether it holds.
inline bool waitUntil(const std::function<bool()>& done, int ms = 5000)
{
    awaitTask([](std::function<bool()> d, int limit) -> QCoro::Task<void> {
        QElapsedTimer clock;
        clock.start();
        while (!d() && clock.elapsed() < limit)
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    }(done, ms));
    return done();
}

// Runs the event loop for `ms`.
inline void pauseFor(int ms)
{
    awaitTask([](int m) -> QCoro::Task<void> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(m));
    }(ms));
}

} // namespace vellumora::testing
