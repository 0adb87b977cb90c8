// links: vellumora_data
// Round trip of a no-argument core call, event loop to event loop, with up to 64 calls pending.
#include "protocol/calls/ping.h"
#include "src/native/call_frame.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace vellumora;

namespace {

using Clock = std::chrono::steady_clock;

// Runs up to its co_await as soon as it is called, so the caller can drop the returned task. Both
// references must outlive the call.
QCoro::Task<void> ping(std::vector<double>& latencies, int& pending)
{
    const auto start = Clock::now();
    co_await native::callCore<protocol::CorePing>();
    latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    --pending;
}

void BM_PingRoundTrip(benchmark::State& state)
{
    const int calls = 100'000;
    const int window = static_cast<int>(state.range(0));
    std::vector<double> latencies;
    latencies.reserve(calls);
    for (auto _ : state) {
        latencies.clear();
        int started = 0;
        int pending = 0;
        // Counts finished calls, not started ones: the locals that the coroutines refer to must
        // not go away while a call is pending.
        while (static_cast<int>(latencies.size()) < calls) {
            // Tops the window up: with 64, the first pass starts 64 calls, and later passes start
            // one for each call that has ended.
            while (pending < window && started < calls) {
                ++pending;
                ++started;
                ping(latencies, pending);
            }
            // Returns without waiting when no event is there, so this thread polls rather than
            // sleeps.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }
    std::sort(latencies.begin(), latencies.end());
    // Over 100,000 sorted values these are indexes 50,000 and 99,000.
    state.counters["median_us"] = latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
    state.SetItemsProcessed(static_cast<std::int64_t>(calls) * state.iterations());
}

} // namespace

// One iteration is already 100,000 calls.
BENCHMARK(BM_PingRoundTrip)->Arg(1)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        native::NativeLib::instance().init();
    } catch (const std::exception& e) {
        fprintf(stderr, "cannot load the core: %s\n", e.what());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
