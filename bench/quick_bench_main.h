#pragma once

// The main function of benchmark programs that draw Qt Quick scenes: offscreen (unless the
// environment names a platform), with the software renderer and the application's media backend,
// inside a QApplication (the statistics' charts draw through Graphics View), over the core of
// this build where they need it.

#include "platform/audio/media_backend.h"
#include "platform/secure_store/in_memory_secure_store.h"
#include "services/auth_service.h"
#include "src/native/native_lib.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

// Waits for the next frame `window` draws (at most 2 s).
inline void waitForNextFrame(QQuickWindow* window)
{
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
}

// `start` runs once the application exists (registering the benchmarks); false ends the
// program with 1 before any runs. `after` runs once the benchmarks ran (a summary).
inline int runQuickBenchmarksIf(int argc, char** argv, const std::function<bool()>& start,
                                const std::function<void()>& after = {})
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vellumora::preferFfmpegMediaBackend();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    if (start && !start())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (after)
        after();
    return 0;
}

// `before` runs once the application exists, `after` once the benchmarks ran (a summary).
inline int runQuickBenchmarks(int argc, char** argv, const std::function<void()>& before = {},
                              const std::function<void()>& after = {})
{
    return runQuickBenchmarksIf(
        argc, argv,
        [&] {
            if (before)
                before();
            return true;
        },
        after);
}

// The same over the core of this build: the credentials in memory and the core loaded in this
// process before `before` runs; a core that does not load ends the program with 1.
inline int runCoreQuickBenchmarks(int argc, char** argv, const std::function<void()>& before = {},
                                  const std::function<void()>& after = {})
{
    return runQuickBenchmarksIf(
        argc, argv,
        [&] {
            vellumora::AuthService::setStorage(std::make_shared<vellumora::InMemorySecureStore>());
            try {
                vellumora::native::NativeLib::instance().init();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "core not loaded: %s\n", e.what());
                return false;
            }
            if (before)
                before();
            return true;
        },
        after);
}

// Registers a benchmark timed in real milliseconds over `iterations` runs.
template <class Run>
benchmark::internal::Benchmark* registerTimed(const char* name, Run run, int iterations)
{
    return benchmark::RegisterBenchmark(name, run)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(iterations);
}
