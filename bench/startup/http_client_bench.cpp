// links: vellumora_data PkgConfig::HTTPLIB
// GET latency through the application's HTTP client against a loopback server answering a small
// JSON document, the shape of the local API's health check. One long-lived client, so connections
// are kept alive as in the application; the counters give the median and the 95th percentile in
// milliseconds.

#include "fixtures/qt_bench_main.h"
#include "fixtures/run_to_end.h"
#include "services/http/http_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

using vellumora::HttpClient;
using vellumora::HttpResponse;

namespace {

void BM_GetSmallJson(benchmark::State& state)
{
    httplib::Server server;
    // Without it each answer stalls about 40 ms on delayed acknowledgements (headers and body go
    // out in two writes).
    server.set_tcp_nodelay(true);
    server.Get("/api/health", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"status":"ok","version":"1.0.0"})", "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    HttpClient client(QStringLiteral("http://127.0.0.1:%1").arg(port), std::chrono::seconds(2),
                      std::chrono::seconds(2));
    runToEnd(client.get("/api/health")); // the connection is made once, as in the application
    std::vector<double> latencies;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const HttpResponse response = runToEnd(client.get("/api/health"));
        latencies.push_back(timer.nsecsElapsed() / 1e6);
        benchmark::DoNotOptimize(response.statusCode);
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["median_ms"] = latencies[latencies.size() / 2];
        state.counters["p95_ms"] = latencies[latencies.size() * 95 / 100];
    }
    server.stop();
    thread.join();
}
BENCHMARK(BM_GetSmallJson)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
