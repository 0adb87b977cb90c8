#pragma once

// Drives one task of the application (a request of its HTTP client, an ApiService or repository
// call) to its end on the current thread's event loop, for benchmark programs that have no
// running loop of their own.

#include "services/http_client.h"

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

template <class T> T runToEnd(QCoro::Task<T> task)
{
    std::optional<T> result;
    bool done = false;
    [](QCoro::Task<T> t, std::optional<T>& r, bool& d) -> QCoro::Task<void> {
        try {
            r = co_await std::move(t);
        } catch (...) {
        }
        d = true;
    }(std::move(task), result, done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    if (!result)
        throw std::runtime_error("request failed");
    return std::move(*result);
}
