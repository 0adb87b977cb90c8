// links: vellumora_data native_lib_app_obj
// Peer sync: SyncService.syncAllPeers over 50 peers whose syncs take 50 ms each (a stub of the
// core's local API answering POST /api/peers/sync_by_url after 50 ms, as a peer at that distance
// makes the core wait), and over 50 peers that fail at once; the counter "max_stall_ms" is the
// longest the event loop went without turning during a run (a timer ticks every millisecond).
// Then the core's full pull of a 100k-book public catalogue from a second vellumora-core process:
// wall time and growth of the resident set.

#include "core/core_context.h"
#include "core/peers/peer_exchange.h"
#include "fixtures/catalogue_fill.h"
#include "fixtures/core_process.h"
#include "fixtures/run_to_end.h"
#include "fixtures/stall_meter.h"
#include "platform/secure_store/in_memory_secure_store.h"
#include "services/auth_service.h"
#include "services/peers/sync_service.h"

#include <QCoreApplication>
#include <QProcess>

#include "fixtures/loopback_server.h"
#include "fixtures/qt_bench_main.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <fstream>
#include <thread>

using namespace vellumora;
using nlohmann::ordered_json;

namespace {

// The local API of a core with 50 peers; each sync answers after `delayMs` with `status`.
class StubCore
{
public:
    StubCore(int delayMs, int status)
    {
        httplib::Server& routes = server_.routes();
        routes.new_task_queue = [] { return new httplib::ThreadPool(16); };
        routes.Get("/api/peers", [](const httplib::Request&, httplib::Response& res) {
            ordered_json data = ordered_json::array();
            for (int i = 0; i < 50; ++i)
                data.push_back({{"id", i},
                                {"name", "Peer " + std::to_string(i)},
                                {"url", "http://10.0.0.2:" + std::to_string(9000 + i)}});
            res.set_content(ordered_json{{"data", data}}.dump(), "application/json");
        });
        routes.Post("/api/peers/sync_by_url",
                    [delayMs, status](const httplib::Request&, httplib::Response& res) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                        res.status = status;
                        res.set_content(R"({"message":"done"})", "application/json");
                    });
        server_.start();
    }
    QString base() const { return server_.base(); }

private:
    bench::LoopbackServer server_;
};

QCoro::Task<QStringList> onWifi()
{
    co_return QStringList{QStringLiteral("wifi")};
}

QCoro::Task<bool> runAll(SyncService& sync)
{
    co_await sync.syncAllPeers();
    co_return true;
}

void syncAll(benchmark::State& state, int delayMs, int status)
{
    StubCore stub(delayMs, status);
    ApiService api(AuthService(), stub.base());
    // Back-off would skip the failing peers after the first run: each run has its own service.
    double maxStall = 0;
    for (auto _ : state) {
        SyncService sync(
            api, [] { return true; }, &onWifi);
        const bench::StallMeter meter;
        runToEnd(runAll(sync));
        maxStall = std::max(maxStall, meter.longestMs());
    }
    state.counters["max_stall_ms"] = maxStall;
}

void SyncAllFiftyPeersAt50ms(benchmark::State& state)
{
    syncAll(state, 50, 200);
}
BENCHMARK(SyncAllFiftyPeersAt50ms)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void SyncAllFiftyRefusedPeers(benchmark::State& state)
{
    syncAll(state, 0, 502);
}
BENCHMARK(SyncAllFiftyRefusedPeers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

long residentKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    return 0;
}

void FullPullOf100kBooks(benchmark::State& state)
{
    qputenv("VELLUMORA_ALLOW_LOOPBACK_PEERS", "1");
    const auto dir = std::filesystem::temp_directory_path() / "vellumora-peer-sync-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    bench::fillCatalogue(dir / "peer.db", 100'000);

    QProcess peer;
    const int apiPort =
        bench::startCoreProcess(peer, dir / "peer.db", QStringLiteral("peer-library"));
    httplib::Client api("127.0.0.1", apiPort);
    const auto listener =
        api.Post("/api/devices/listener", R"({"address":"127.0.0.1"})", "application/json");
    const auto peerConfig = ordered_json::parse(api.Get("/api/config")->body);
    const int listenerPort = ordered_json::parse(listener->body)["port"].get<int>();

    core::CoreContext::instance().initBackend((dir / "library.db").string());
    bool created = false;
    core::CoreContext::instance().initIdentity("bench-library", created);
    core::peers::NewPeer saved;
    saved.name = "Peer";
    saved.url = "http://127.0.0.1:" + std::to_string(listenerPort);
    saved.ed25519PublicKey = peerConfig["ed25519_public_key"].get<std::string>();
    auto db = core::CoreContext::instance().database();
    const auto id = core::peers::PeerStore(*db).add(saved);
    const auto row = *core::peers::PeerStore(*db).find(id);

    const long before = residentKb("VmRSS:");
    std::size_t books = 0;
    for (auto _ : state)
        books = core::peers::PeerExchange(core::devices::LocalInstallation::current())
                    .pullCatalogue(row);
    state.counters["books"] = static_cast<double>(books);
    state.counters["rss_growth_mb"] = (residentKb("VmHWM:") - before) / 1024.0;
    peer.terminate();
    peer.waitForFinished(10000);
}
BENCHMARK(FullPullOf100kBooks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // No credential store on a benchmark machine; the session token is kept in memory.
    AuthService::setStorage(std::make_shared<InMemorySecureStore>());
    return runQtBenchmarks(argc, argv);
}
