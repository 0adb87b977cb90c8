// links: vellumora_ui vellumora_uiplugin native_lib_app_obj Qt6::Quick
// The statistics over the real core in bridge mode, on libraries of 10k and 100k books with
// shelves, collections, contacts and loans (catalogue_fill.h): the whole-catalogue read alone;
// the page's and the tab's loads to their applied figures, with the longest stall of the
// interface's event loop meanwhile; the snapshot built on a worker; applying it to the tab shown
// in a window (software rendering, offscreen) and the tab's first frame after it; and the memory
// that the statistics page adds when it opens over the dashboard's tab (one shared catalogue
// list). A summary against the targets is printed at the end.
//
// The library is written straight into the library file by this program; the core that serves it
// is the one the application loads (VELLUMORA_CORE_DIR names its folder).

#include "fixtures/catalogue_fill.h"
#include "fixtures/quick_bench_main.h"
#include "fixtures/stall_meter.h"
#include "home/statistics_world.h"

#include "platform/secure_store/in_memory_secure_store.h"
#include "src/native/native_lib.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;

namespace {

using Scope = StatisticsController::Scope;

struct Figures
{
    double readMs = 0, readStallMs = 0, pageMs = 0, tabMs = 0, pageStallMs = 0, tabStallMs = 0;
    double snapshotMs = 0, applyMs = 0, frameMs = 0, pageOverTabMiB = 0;
};
std::map<int, Figures> g_figures;

// The resident memory of this process, in MiB.
double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A library of `count` books, written once into the temporary folder and kept for later runs.
std::string statisticsLibrary(int count)
{
    const auto folder = std::filesystem::temp_directory_path() / "vellumora-statistics-bench";
    std::filesystem::create_directories(folder);
    const auto file = folder / ("library-" + std::to_string(count) + ".db");
    if (!std::filesystem::exists(file))
        bench::fillStatisticsLibrary(file, count);
    return file.string();
}

using World = bench::StatisticsWorld;

// The library open now; main closes it while the application object still lives (its window
// cannot outlive it).
std::unique_ptr<World> g_world;
int g_worldCount = 0;

World& world(int count)
{
    if (g_worldCount != count) {
        g_world.reset(); // the core holds one library at a time
        g_world = std::make_unique<World>(statisticsLibrary(count));
        g_worldCount = count;
    }
    return *g_world;
}

// Runs `run` each iteration over a fresh book repository, given a clock just started; it answers
// its milliseconds. Answers their mean and the event loop's longest stall meanwhile (also the
// counter "longestStallMs").
struct MeanAndStall
{
    double meanMs = 0;
    double stallMs = 0;
};
template <class Run> MeanAndStall timedWithStall(benchmark::State& state, World& w, Run run)
{
    double total = 0;
    double stall = 0;
    for (auto _ : state) {
        auto books = w.books(false);
        bench::StallMeter meter;
        QElapsedTimer clock;
        clock.start();
        total += run(*books, clock);
        stall = std::max(stall, meter.longestMs());
    }
    state.counters["longestStallMs"] = stall;
    return {total / double(state.iterations()), stall};
}

void catalogueRead(benchmark::State& state)
{
    const int count = int(state.range(0));
    const MeanAndStall read =
        timedWithStall(state, world(count), [&](BookRepositoryImpl& books, QElapsedTimer& clock) {
            const QList<Book> list = runInEventLoop(books.getBooks());
            if (list.size() != count)
                state.SkipWithError("wrong number of books");
            return double(clock.nsecsElapsed()) / 1e6;
        });
    g_figures[count].readMs = read.meanMs;
    // The read's own stall, for telling it from what the statistics add.
    g_figures[count].readStallMs = read.stallMs;
}

void load(benchmark::State& state, Scope scope)
{
    const int count = int(state.range(0));
    World& w = world(count);
    const MeanAndStall loaded =
        timedWithStall(state, w, [&](BookRepositoryImpl& books, QElapsedTimer& clock) {
            auto controller = w.controller(scope, books);
            return World::untilApplied(*controller, clock);
        });
    Figures& f = g_figures[count];
    (scope == Scope::Page ? f.pageMs : f.tabMs) = loaded.meanMs;
    (scope == Scope::Page ? f.pageStallMs : f.tabStallMs) = loaded.stallMs;
}

// The snapshot from one tab load's data, as the worker builds it.
void snapshot(benchmark::State& state)
{
    const int count = int(state.range(0));
    World& w = world(count);
    auto books = w.books(false);
    const std::optional<StatisticsData> data =
        runInEventLoop(StatisticsLoader(w.services(*books)).load(Scope::Tab));
    if (!data) {
        state.SkipWithError("no data");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer build;
        build.start();
        const StatisticsSnapshot s = StatisticsSnapshot::build(*data, {QStringLiteral("?")});
        total += double(build.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(s.totalBooks);
    }
    g_figures[count].snapshotMs = total / double(state.iterations());
}

// Applying a snapshot to the shown tab (its bindings update in the same call), then the frame.
void applyAndFrame(benchmark::State& state)
{
    const int count = int(state.range(0));
    World& w = world(count);
    auto books = w.books(false);
    auto controller = w.controller(Scope::Tab, *books);
    QElapsedTimer unused;
    unused.start();
    World::untilApplied(*controller, unused);
    if (!w.show(*controller)) {
        state.SkipWithError("the tab did not load");
        return;
    }
    w.nextFrameMs();
    const auto figures = controller->snapshot();
    double apply = 0;
    double frame = 0;
    for (auto _ : state) {
        auto copy = std::make_shared<const StatisticsSnapshot>(*figures);
        QElapsedTimer clock;
        clock.start();
        controller->apply(copy);
        apply += double(clock.nsecsElapsed()) / 1e6;
        frame += w.nextFrameMs();
    }
    w.hide();
    g_figures[count].applyMs = apply / double(state.iterations());
    g_figures[count].frameMs = frame / double(state.iterations());
}

// The page opened over the tab: both share the application's repository.
void pageOverTab(benchmark::State& state)
{
    const int count = int(state.range(0));
    World& w = world(count);
    double added = 0;
    for (auto _ : state) {
        auto books = w.books(true);
        QElapsedTimer clock;
        clock.start();
        auto tab = w.controller(Scope::Tab, *books);
        World::untilApplied(*tab, clock);
        const double before = residentMiB();
        auto page = w.controller(Scope::Page, *books);
        World::untilApplied(*page, clock);
        added = std::max(added, residentMiB() - before);
    }
    g_figures[count].pageOverTabMiB = added;
    state.counters["addedMiB"] = added;
}

} // namespace

int main(int argc, char** argv)
{
    return runCoreQuickBenchmarks(
        argc, argv,
        [] {
            for (const int count : {10'000, 100'000}) {
                auto reg = [count](const char* name, auto fn) {
                    registerTimed(name, fn, 3)->Arg(count);
                };
                reg("CatalogueRead", catalogueRead);
                reg("PageLoad", [](benchmark::State& s) { load(s, Scope::Page); });
                reg("TabLoad", [](benchmark::State& s) { load(s, Scope::Tab); });
                reg("SnapshotBuild", snapshot);
                reg("ApplyAndFirstFrame", applyAndFrame);
                reg("PageOverTab", pageOverTab);
            }
        },
        [] {
            g_world.reset();
            for (const auto& [count, f] : g_figures) {
                std::printf(
                    "\n%d books: catalogue read %.0f ms (longest stall %.1f ms); page load %.0f ms "
                    "(read + %.0f, target "
                    "+150); tab load %.0f ms (read + %.0f, target +300); longest stall page %.1f "
                    "/ tab %.1f ms (target 16); snapshot %.1f ms (target 60); apply %.2f ms "
                    "(target 8); first frame %.1f ms (target 150); page over tab +%.1f MiB "
                    "(target 20)\n",
                    count, f.readMs, f.readStallMs, f.pageMs, f.pageMs - f.readMs, f.tabMs,
                    f.tabMs - f.readMs, f.pageStallMs, f.tabStallMs, f.snapshotMs, f.applyMs,
                    f.frameMs, f.pageOverTabMiB);
            }
        });
}
