// links: vellumora_data native_lib_app_obj
// Latency of the core's own local API through the application's HTTP client: GET /api/health
// (the health check) and GET /api/books?limit=1 (the port probe, also the smallest page) against
// the real server over a library of 10k and of 100k books. One long-lived client, as in the
// application; the counters give the median and the 95th percentile in milliseconds.

#include "catalogue_fill.h"
#include "core/core_context.h"
#include "core/http/local_server.h"
#include "run_to_end.h"
#include "services/http_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

using namespace vellumora;

namespace {

// The core with its server started on a library of `count` realistic books (10k unless a page
// benchmark asks for another size); answers the port.
std::uint16_t startCore(int count = 10'000)
{
    static int open = 0;
    static const auto dir = [] {
        const auto d = std::filesystem::temp_directory_path() / "vellumora-local-api-bench";
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }();
    if (open != count) {
        const auto file = dir / ("library-" + std::to_string(count) + ".db");
        if (!std::filesystem::exists(file))
            bench::fillCatalogue(file, count);
        core::CoreContext::instance().initBackend(file.string());
        open = count;
    }
    static const std::uint16_t port = core::http::LocalServer::instance().start(0);
    return port;
}

void measure(benchmark::State& state, const char* path, int count = 10'000)
{
    HttpClient client(QStringLiteral("http://127.0.0.1:%1").arg(startCore(count)),
                      std::chrono::seconds(2), std::chrono::seconds(2));
    runToEnd(client.get(path)); // the connection is made once, as in the application
    std::vector<double> latencies;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const HttpResponse response = runToEnd(client.get(path));
        latencies.push_back(timer.nsecsElapsed() / 1e6);
        if (response.statusCode != 200)
            state.SkipWithError("not 200");
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["median_ms"] = latencies[latencies.size() / 2];
        state.counters["p95_ms"] = latencies[latencies.size() * 95 / 100];
    }
}

void HealthThroughTheAppClient(benchmark::State& state)
{
    measure(state, "/api/health");
}
BENCHMARK(HealthThroughTheAppClient)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A page must not cost more in a larger library.
void FirstBookThroughTheAppClient(benchmark::State& state)
{
    measure(state, "/api/books?limit=1", static_cast<int>(state.range(0)));
}
BENCHMARK(FirstBookThroughTheAppClient)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    core::http::LocalServer::instance().stop();
    benchmark::Shutdown();
    return 0;
}
