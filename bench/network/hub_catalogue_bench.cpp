// links: vellumora_ui vellumora_uiplugin Qt6::Quick Qt6::Concurrent
// A hub library's page with a catalogue of 10k and 100k books: the entries made ready for the
// grid once they arrive (sort, search keys, ISBN keys, the list model filled), the new-first sort
// alone, one search keystroke over the whole catalogue, and the longest stall of the event loop
// while the preparation for 100k books runs on a worker ("stall_ms", from a 1 ms timer).
#include "fixtures/quick_bench_main.h"
#include "ui/network/catalog/hub_catalog_model.h"
#include "ui/network/catalog/hub_catalog_rows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>

#include <random>

using namespace vellumora;

namespace {

constexpr std::int64_t kNowMs = 1'772'442'000'000; // 2026-03-02

// Titles in several languages, one book in twenty added this week, a few without a title.
std::vector<protocol::CoreCatalogEntry> sampleCatalogue(int count)
{
    static const char* kWords[] = {"Dune",  "Lumière", "Schatten", "Mar",     "Nuit",   "River",
                                   "Città", "Garden",  "Étoile",   "Winter",  "Sombra", "Kitap",
                                   "Ночь",  "Library", "Voyage",   "Silence", "Fog",    "Sol"};
    std::mt19937 random(42);
    std::vector<protocol::CoreCatalogEntry> entries;
    entries.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        protocol::CoreCatalogEntry entry;
        entry.isbn = "978" + std::to_string(1'000'000'000 + i);
        if (i % 97 != 0)
            entry.title = std::string(kWords[random() % 18]) + " " + kWords[random() % 18] + " " +
                          std::to_string(i);
        entry.author = std::string("Author ") + kWords[random() % 18];
        entry.addedAt = i % 20 == 0 ? "2026-03-01T10:00:00.000Z" : "2025-06-01T10:00:00.000Z";
        entries.push_back(std::move(entry));
    }
    return entries;
}

void BM_EntriesReadyForTheGrid(benchmark::State& state)
{
    const auto entries = sampleCatalogue(int(state.range(0)));
    for (auto _ : state) {
        HubCatalogModel model;
        HubCatalogArrival arrival = prepareHubCatalog(entries, kNowMs);
        model.setRows(std::move(arrival.rows));
        benchmark::DoNotOptimize(model.count());
    }
}

void BM_NewFirstSort(benchmark::State& state)
{
    const auto entries = sampleCatalogue(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(buildHubCatalogRows(entries, kNowMs));
}

void BM_SearchKeystroke(benchmark::State& state)
{
    HubCatalogModel model;
    model.setRows(buildHubCatalogRows(sampleCatalogue(int(state.range(0))), kNowMs));
    const QStringList typed{"l", "lu", "lum", "lumi", "lumiè", "lumièr", "lumière", "978100"};
    int next = 0;
    for (auto _ : state) {
        model.setQuery(typed[next]);
        next = (next + 1) % int(typed.size());
        benchmark::DoNotOptimize(model.count());
    }
}

void BM_PreparationOffTheEventLoop(benchmark::State& state)
{
    const auto entries = sampleCatalogue(100'000);
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer sinceTick;
        double stall = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            stall = std::max(stall, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        // The page moves the arrived entries to the worker; the copy here is the benchmark's.
        std::vector<protocol::CoreCatalogEntry> arrived = entries;
        QFutureWatcher<HubCatalogArrival> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        sinceTick.start();
        tick.start();
        watcher.setFuture(QtConcurrent::run(prepareHubCatalog, std::move(arrived), kNowMs));
        loop.exec();
        tick.stop();
        HubCatalogModel model;
        QElapsedTimer apply;
        apply.start();
        model.setRows(watcher.future().takeResult().rows);
        // Filling the model is the one step back on the event loop.
        stall = std::max(stall, double(apply.nsecsElapsed()) / 1e6);
        worst = std::max(worst, stall);
    }
    state.counters["stall_ms"] = worst;
    // The same timer with nothing to do for as long: what the machine's load alone makes.
    QElapsedTimer sinceTick;
    double idle = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        idle = std::max(idle, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    sinceTick.start();
    tick.start();
    loop.exec();
    state.counters["idle_stall_ms"] = idle;
}

} // namespace

BENCHMARK(BM_EntriesReadyForTheGrid)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewFirstSort)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystroke)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreparationOffTheEventLoop)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runQuickBenchmarks(argc, argv);
}
