// links: vellumora_data native_lib_app_obj
// Latency of the core's own local API through the application's HTTP client: GET /api/health
// (the health check) and GET /api/books?limit=1 (the port probe, also the smallest page) against
// the real server over a library of 10k and of 100k books. Each figure comes from a fresh process
// that opens the library, starts the server and sends LOCAL_API_REQUESTS requests (2000 by
// default) over one long-lived client, as the application does after one unmeasured first
// request, each awaited in an event loop that sleeps until the answer is there, as the
// application's does (a loop that polls without sleeping hides the wake-up, and takes a processor
// from the server's threads); it reports the median and the 95th percentile in milliseconds. The
// summary at the end gives min / median / max of the fresh processes (VELLUMORA_FRESH_RUNS, 5 by
// default) and the load average. One process's figures moved by a third between runs on a shared
// machine.

#include "fixtures/catalogue_fill.h"
#include "fixtures/fresh_process.h"
#include "fixtures/run_to_end.h"

#include "core/core_context.h"
#include "core/http/local_server.h"
#include "services/http/http_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <filesystem>

using namespace vellumora;
namespace fs = std::filesystem;

namespace {

const fs::path& folder()
{
    static const auto dir = [] {
        const auto d = fs::temp_directory_path() / "vellumora-local-api-bench";
        fs::remove_all(d);
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

std::string library(int count)
{
    const auto file = folder() / ("library-" + std::to_string(count) + ".db");
    if (!fs::exists(file))
        bench::fillCatalogue(file, count);
    return file.string();
}

int requestCount()
{
    const char* n = std::getenv("LOCAL_API_REQUESTS");
    return n ? std::max(20, std::atoi(n)) : 2000;
}

// The fresh process: `--fresh-process <library file> <path>`.
int measureOnce(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    QCoreApplication app(argc, argv);
    core::CoreContext::instance().initBackend(argv[2]);
    const std::uint16_t port = core::http::LocalServer::instance().start(0);
    const char* path = argv[3];
    HttpClient client(QStringLiteral("http://127.0.0.1:%1").arg(port), std::chrono::seconds(2),
                      std::chrono::seconds(2));
    runToEnd(client.get(path)); // the connection is made once, as in the application
    std::vector<double> latencies;
    const int requests = requestCount();
    latencies.reserve(static_cast<std::size_t>(requests));
    for (int i = 0; i < requests; ++i) {
        QElapsedTimer timer;
        timer.start();
        const HttpResponse response = runInEventLoop(client.get(path));
        latencies.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (response.statusCode != 200)
            return 3;
    }
    std::sort(latencies.begin(), latencies.end());
    bench::report("median_ms", latencies[latencies.size() / 2]);
    bench::report("p95_ms", latencies[latencies.size() * 95 / 100]);
    core::http::LocalServer::instance().stop();
    return 0;
}

bench::FreshRuns g_runs;

std::string key(const char* path, int count)
{
    return std::string(path) + " over " + std::to_string(count) + " books";
}

void Measure(benchmark::State& state, const char* path)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> args = {library(count), path};
    g_runs.run(
        state, key(path, count), [&] { return args; }, "median_ms");
}

// A page must not cost more in a larger library.
const struct
{
    const char* name;
    const char* path;
    int books;
} kMeasured[] = {
    {"HealthThroughTheAppClient", "/api/health", 10'000},
    {"FirstBookThroughTheAppClient", "/api/books?limit=1", 10'000},
    {"FirstBookThroughTheAppClient", "/api/books?limit=1", 100'000},
};

} // namespace

int main(int argc, char** argv)
{
    if (bench::isFreshProcess(argc, argv)) {
        try {
            return measureOnce(argc, argv);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "requests failed: %s\n", e.what());
            return 1;
        }
    }
    for (const auto& m : kMeasured)
        benchmark::RegisterBenchmark(m.name, Measure, m.path)
            ->Arg(m.books)
            ->Iterations(bench::freshRuns())
            ->Unit(benchmark::kMicrosecond)
            ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& m : kMeasured)
        g_runs.print(key(m.path, m.books), key(m.path, m.books) + ", through the app's client");
    fs::remove_all(folder());
    benchmark::Shutdown();
    return 0;
}
