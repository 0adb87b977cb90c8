// links: native_lib_app_obj Qt6::Core
// The library page as a user meets it: the application of this build started as a fresh process
// on a profile past the onboarding tour, with 10k, 100k and 500k books that have cover addresses,
// until the cover grid has painted titles and the interface thread is idle. (app_start_bench
// measures the other path, a fresh profile that lands on the tour, to its first frame.) The
// application's probe (VELLUMORA_LIBRARY_OPEN_PROBE) reports, from the start of the process:
//   first_frame_ms  its first frame
//   grid_ms         the first frame with tiles in the cover grid
//   view_ms         the first frame with a tile in every cell the grid shows (its first view is
//                   built over a few frames)
//   idle_ms         the end of the last 100 ms in which the interface thread ran ≥ 20 ms
//   stall_ms        the longest stall of the interface thread after the first frame
//   ui_cpu_ms       the interface thread's processor time until the steady reading
//   peak_MiB        the highest resident size; steady_MiB the resident size once it has been idle
//                   2 s plus LIBRARY_OPEN_SETTLE_MS (5000 by default)
// The application serves its local API on a free port of its own (VELLUMORA_SERVER_PORT=0).
// Each size gets one unmeasured first start (first-launch set-up, identity keys), then
// VELLUMORA_FRESH_RUNS measured starts (5 by default); the summary gives min / median / max and
// the load average.

#include "fixtures/library_profile.h"
#include "startup/app_process_main.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

namespace {

using vellumora::bench::Figures;
using vellumora::bench::LibraryProfile;

LibraryProfile& openProfileFor(int books)
{
    const QByteArray settle = qgetenv("LIBRARY_OPEN_SETTLE_MS");
    return vellumora::bench::libraryProfileFor(books, "VELLUMORA_LIBRARY_OPEN_PROBE",
                                               settle.isEmpty() ? "5000" : QString(settle));
}

Figures openOnce(const LibraryProfile& profile)
{
    const double spawned = vellumora::bench::monotonicMs();
    const QString log = vellumora::bench::runOnProfile(profile);
    const QRegularExpression line(
        "Library open: first frame at ([\\d.]+), grid at ([\\d.]+), view at ([\\d.]+), idle at "
        "([\\d.]+), longest stall ([\\d.]+) ms, interface thread ([\\d.]+) ms of processor, peak "
        "RSS (\\d+) KiB, steady RSS (\\d+) KiB");
    const auto m = line.match(log);
    if (!m.hasMatch() || m.captured(3).toDouble() == 0) {
        std::fprintf(stderr, "the grid was not painted:\n%s\n", qPrintable(log.right(4000)));
        throw std::runtime_error("the library page did not show its books");
    }
    return {{"first_frame_ms", m.captured(1).toDouble() - spawned},
            {"grid_ms", m.captured(2).toDouble() - spawned},
            {"view_ms", m.captured(3).toDouble() - spawned},
            {"idle_ms", m.captured(4).toDouble() - spawned},
            {"stall_ms", m.captured(5).toDouble()},
            {"ui_cpu_ms", m.captured(6).toDouble()},
            {"peak_MiB", m.captured(7).toDouble() / 1024},
            {"steady_MiB", m.captured(8).toDouble() / 1024}};
}

} // namespace

int main(int argc, char** argv)
{
    return vellumora::bench::runAppStartsPerSize(
        argc, argv, "BM_LibraryOpen", [](int books) { return openOnce(openProfileFor(books)); },
        "grid_ms", "library page past the tour", {10'000, 100'000, 500'000});
}
