#pragma once

// The main function of the programs that start the application of this build as fresh processes
// over a profile per catalogue size (10k and 100k books unless told).

#include "fixtures/fresh_process.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace vellumora::bench {

// `once(books)` starts the application once and answers its figures; `timed` names the figure
// that is the iteration's time. Each size gets one unmeasured first start (first-launch set-up,
// identity keys), then freshRuns() measured ones; the summary of a size is titled
// "<books> books, " + `what`.
inline int runAppStartsPerSize(int argc, char** argv, const char* name,
                               const std::function<Figures(int books)>& once, const char* timed,
                               const std::string& what,
                               const std::vector<int>& sizes = {10'000, 100'000})
{
    QCoreApplication app(argc, argv);
    FreshRuns runs;
    benchmark::RegisterBenchmark(name,
                                 [&](benchmark::State& state) {
                                     const int books = int(state.range(0));
                                     try {
                                         once(books); // first launch: set-up, not measured
                                     } catch (const std::exception& e) {
                                         state.SkipWithError(e.what());
                                         return;
                                     }
                                     runs.runEach(
                                         state, std::to_string(books), [&] { return once(books); },
                                         timed);
                                 })
        ->ArgsProduct({std::vector<std::int64_t>(sizes.begin(), sizes.end())})
        ->Iterations(freshRuns())
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const int books : sizes)
        runs.print(std::to_string(books), std::to_string(books) + " books, " + what);
    benchmark::Shutdown();
    return 0;
}

} // namespace vellumora::bench
