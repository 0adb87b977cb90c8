#pragma once

#include "protocol/calls/ping.h"
#include "src/native/call_frame.h"
#include "src/native/core_stream.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace vellumora::testing {

// Calls answered by the scripted core (tests/fixtures/scripted_core).
template <int Id, class R, class... A>
struct ScriptedCall : protocol::Call<static_cast<protocol::CallId>(Id), R, A...>
{
};
template <int Id, class R, class... A>
struct ScriptedCallWithoutErrorDecoder : ScriptedCall<Id, R, A...>
{
    static constexpr bool hasErrorDecoder = false;
};
template <int Id>
struct ScriptedStream : protocol::StreamCall<static_cast<protocol::CallId>(Id), std::int32_t>
{
};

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

inline QString fixtureDir(const char* variant)
{
    return qEnvironmentVariable("VELLUMORA_FIXTURES") + "/" + variant;
}

// Each test starts with a bridge that is not initialised, pointed at `dir`.
class BridgeTest : public ::testing::Test
{
protected:
    void SetUp() override { native::NativeLib::instance().resetForTests(); }
    void TearDown() override { native::NativeLib::instance().resetForTests(); }

    static void initFrom(const QString& dir)
    {
        qputenv(native::kCoreDirEnv, dir.toUtf8());
        native::NativeLib::instance().init();
    }

    // Runs the event loop until `done` or a generous limit (a missing reply must not hang CI).
    template <class Pred> static bool spinUntil(Pred done, int limitMs = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
};

} // namespace vellumora::testing
