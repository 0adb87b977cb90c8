#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace vellumora::testing {

// Runs the event loop until the task completes and returns its value (or throws its error). Unlike
// a nested QEventLoop, this copes with tasks that are already complete, and gives up after 30 s so
// that a missing reply fails the test instead of hanging it.
template <class T> T awaitTask(QCoro::Task<T> task)
{
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
    [](QCoro::Task<T> t, auto& v, std::exception_ptr& e, bool& d) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                v = true;
            } else {
                v = co_await std::move(t);
            }
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
    }(std::move(task), value, error, done);
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!done)
        throw std::runtime_error("timed out waiting for the task");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

} // namespace vellumora::testing
