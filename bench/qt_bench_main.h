#pragma once

// The main function of benchmark programs that drive the application's code: a Qt application
// object around the run, so that event loops, timers and worker threads work as in the program.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

inline int runQtBenchmarks(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
