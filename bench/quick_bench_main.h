#pragma once

// The main function of benchmark programs that draw Qt Quick scenes: offscreen (unless the
// environment names a platform), with the software renderer, inside a QGuiApplication.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQuickWindow>

inline int runQuickBenchmarks(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
