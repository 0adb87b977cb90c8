#pragma once

// The main function of benchmark programs that draw Qt Quick scenes: offscreen (unless the
// environment names a platform), with the software renderer and the application's media backend,
// inside a QApplication (the statistics' charts draw through Graphics View).

#include "platform/audio/media_backend.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTimer>

#include <functional>

// Waits for the next frame `window` draws (at most 2 s).
inline void waitForNextFrame(QQuickWindow* window)
{
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
}

// `before` runs once the application exists, `after` once the benchmarks ran (a summary).
inline int runQuickBenchmarks(int argc, char** argv, const std::function<void()>& before = {},
                              const std::function<void()>& after = {})
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vellumora::preferFfmpegMediaBackend();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    if (before)
        before();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (after)
        after();
    return 0;
}
