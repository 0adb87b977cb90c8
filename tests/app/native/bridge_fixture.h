#pragma once

#include "app/support/build_paths.h"
#include "protocol/calls/ping.h"
#include "src/native/call_frame.h"
#include "src/native/core_stream.h"
#include "support/await_task.h"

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

// The freshly built core of this build folder (tests move VELLUMORA_CORE_DIR around).
inline QString realCoreDir()
{
    return buildPath("bin");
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
