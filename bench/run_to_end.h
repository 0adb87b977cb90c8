#pragma once

// Drives one task of the application (a request of its HTTP client, an ApiService or repository
// call) to its end on the current thread's event loop, for benchmark programs that have no
// running loop of their own.

#include "services/http/http_client.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <QCoro/QCoroTask>

#include <exception>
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

// The same, but waiting the way the application does: in an event loop that sleeps until the
// reply is posted, so the waiting thread takes no processor time from the core's threads.
template <class T> T runInEventLoop(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    [](QCoro::Task<T> t, std::optional<T>& r, std::exception_ptr& e, bool& d,
       QEventLoop& l) -> QCoro::Task<void> {
        try {
            r = co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
        l.quit();
    }(std::move(task), result, error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}
