// links: vellumora_data native_lib_app_obj
// Latency of the core's own local API through the application's HTTP client: GET /api/health
// (the health check) and GET /api/books?limit=1 (the port probe) against the real server over a
// library of 10k books. One long-lived client, as in the application; the counters give the
// median and the 95th percentile in milliseconds.

#include "core_context.h"
#include "http/local_server.h"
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

// The core with a library of 10k books and its server started; answers the port.
std::uint16_t startCore()
{
    static const std::uint16_t port = [] {
        const auto dir = std::filesystem::temp_directory_path() / "vellumora-local-api-bench";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        core::CoreContext::instance().initBackend((dir / "library.db").string());
        core::CoreContext::instance().database()->write([](SQLite::Database& conn) {
            SQLite::Statement insert(conn, "INSERT INTO books (title, author, shelf_position, "
                                           "created_at, updated_at) VALUES (?1, 'Author', ?2, "
                                           "'2024-01-01T10:00:00.000Z', '2024-01-01T10:00:00.000Z')");
            for (int i = 1; i <= 10'000; ++i) {
                insert.bind(1, "Book " + std::to_string(i));
                insert.bind(2, i);
                insert.exec();
                insert.reset();
            }
        });
        return core::http::LocalServer::instance().start(0);
    }();
    return port;
}

void measure(benchmark::State& state, const char* path)
{
    HttpClient client(QStringLiteral("http://127.0.0.1:%1").arg(startCore()),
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

void FirstBookThroughTheAppClient(benchmark::State& state)
{
    measure(state, "/api/books?limit=1");
}
BENCHMARK(FirstBookThroughTheAppClient)->Unit(benchmark::kMicrosecond)->UseRealTime();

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
