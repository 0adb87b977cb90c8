// links: native_lib_app_obj Qt6::Core
// Scrolling the library page as a user meets it: the application of this build started as a fresh
// process on a profile past the onboarding tour, with 10k and 100k books that have cover
// addresses (the profiles of library_open_bench). Once the cover grid has drawn a tile in every
// cell, the application's probe (VELLUMORA_LIBRARY_SCROLL_PROBE) waits — not at all ("at once",
// what a user who scrolls straight away meets) or 3 s (settled, once the start-up work is done) —
// and then scrolls the grid down at a steady 3,400 px/s for 2 s, its position following the clock
// as a flick's animation moves it. It reports, in milliseconds:
//   gap_*     the time between two frames swapped while scrolling (16.7 at 60 frames a second)
//   work_*    each frame from its start to its swap: on the software renderer the interface
//             thread draws the whole grid in it
//   stall_ms  the longest the interface thread did not come back to its 5 ms heartbeat
//   ui_cpu_ms the interface thread's processor time while scrolling (ui_cpu_frame_ms: per frame
//             swapped); cpu_ms the whole process's, the painter's helper threads included
// gap and work as the median, 95th percentile and longest (max) frame of the run; frames and px
// say how many frames were swapped and how far the grid moved. The processor figures are the
// steadier ones on a shared machine. With QT_QUICK_BACKEND=software (the default
// where the machine has no graphics card, as offscreen) the scene is drawn on the interface thread.
// Each size gets one unmeasured first start, then VELLUMORA_FRESH_RUNS measured starts (5 by
// default) per case; the summary gives min / median / max over them and the load average.

#include "fixtures/fresh_process.h"
#include "fixtures/library_profile.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <set>

namespace {

using vellumora::bench::Figures;
using vellumora::bench::LibraryProfile;

Figures scrollOnce(const LibraryProfile& profile, int startAfterMs)
{
    LibraryProfile run{nullptr, profile.env};
    run.env.insert("VELLUMORA_LIBRARY_SCROLL_PROBE", QString::number(startAfterMs));
    const QString log = vellumora::bench::runOnProfile(run);
    const QRegularExpression line(
        "Library scroll: (\\d+) frames, (-?\\d+) px, frame interval ([\\d.]+) / ([\\d.]+) / "
        "([\\d.]+) ms, frame work ([\\d.]+) / ([\\d.]+) / ([\\d.]+) ms, longest stall ([\\d.]+) "
        "ms, "
        "processor ([\\d.]+) ms on the interface thread, ([\\d.]+) ms in all");
    const auto m = line.match(log);
    if (!m.hasMatch()) {
        std::fprintf(stderr, "the grid was not scrolled:\n%s\n", qPrintable(log.right(4000)));
        throw std::runtime_error("the library page did not scroll");
    }
    return {
        {"frames", m.captured(1).toDouble()},
        {"px", m.captured(2).toDouble()},
        {"gap_median_ms", m.captured(3).toDouble()},
        {"gap_p95_ms", m.captured(4).toDouble()},
        {"gap_max_ms", m.captured(5).toDouble()},
        {"work_median_ms", m.captured(6).toDouble()},
        {"work_p95_ms", m.captured(7).toDouble()},
        {"work_max_ms", m.captured(8).toDouble()},
        {"stall_ms", m.captured(9).toDouble()},
        {"ui_cpu_ms", m.captured(10).toDouble()},
        {"cpu_ms", m.captured(11).toDouble()},
        {"ui_cpu_frame_ms", m.captured(10).toDouble() / std::max(1.0, m.captured(1).toDouble())}};
}

struct ScrollCase
{
    int books;
    int startAfterMs;
    const char* key;
    const char* title;
};

constexpr ScrollCase kScrollCases[] = {
    {10'000, 0, "10000 at once", "10000 books, scrolling the grid as soon as it is drawn"},
    {10'000, 3000, "10000 settled", "10000 books, scrolling the grid 3 s after it is drawn"},
    {100'000, 0, "100000 at once", "100000 books, scrolling the grid as soon as it is drawn"},
    {100'000, 3000, "100000 settled", "100000 books, scrolling the grid 3 s after it is drawn"},
};

vellumora::bench::FreshRuns g_scrollRuns;

void scrollCase(benchmark::State& state, const ScrollCase& scroll)
{
    // Each run sets the probe's wait.
    LibraryProfile& profile =
        vellumora::bench::libraryProfileFor(scroll.books, "VELLUMORA_LIBRARY_SCROLL_PROBE", "0");
    static std::set<int> started;
    if (started.insert(scroll.books).second) {
        try {
            scrollOnce(profile, 0); // first launch: set-up, not measured
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    g_scrollRuns.runEach(
        state, scroll.key, [&] { return scrollOnce(profile, scroll.startAfterMs); },
        "gap_median_ms");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const ScrollCase& scroll : kScrollCases)
        benchmark::RegisterBenchmark(
            (std::string("BM_LibraryScroll/") + std::to_string(scroll.books) + "/" +
             std::to_string(scroll.startAfterMs))
                .c_str(),
            [&scroll](benchmark::State& state) { scrollCase(state, scroll); })
            ->Iterations(vellumora::bench::freshRuns())
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const ScrollCase& scroll : kScrollCases)
        g_scrollRuns.print(scroll.key, scroll.title);
    benchmark::Shutdown();
    return 0;
}
