#pragma once

// Drives one request of the application's HTTP client to its end on the current thread's event
// loop, for benchmark programs that have no running loop of their own.

#include "services/http_client.h"

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

inline vellumora::HttpResponse runToEnd(QCoro::Task<vellumora::HttpResponse> task)
{
    using vellumora::HttpResponse;
    std::optional<HttpResponse> result;
    bool done = false;
    [](QCoro::Task<HttpResponse> t, std::optional<HttpResponse>& r, bool& d) -> QCoro::Task<void> {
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
