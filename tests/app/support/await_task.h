#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace vellumora::testing {

// Runs the event loop until the task completes and returns its value (or throws its error). Unlike
// a nested QEventLoop, this copes with tasks that are already complete, and gives up after 30 s so
// that a missing reply fails the test instead of hanging it.
template <class T> T awaitTask(QCoro::Task<T> task)
{
    // Shared with the waiting coroutine: after a time-out it may still finish and write here,
    // long after this frame is gone.
    struct Outcome
    {
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        std::exception_ptr error;
        bool done = false;
    };
    auto outcome = std::make_shared<Outcome>();
    [](QCoro::Task<T> t, std::shared_ptr<Outcome> o) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                o->value = true;
            } else {
                o->value = co_await std::move(t);
            }
        } catch (...) {
            o->error = std::current_exception();
        }
        o->done = true;
    }(std::move(task), outcome);
    QElapsedTimer timer;
    timer.start();
    while (!outcome->done && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!outcome->done)
        throw std::runtime_error("timed out waiting for the task");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

} // namespace vellumora::testing
