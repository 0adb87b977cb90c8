// links: vellumora_data vellumora_hub_service PkgConfig::HTTPLIB
// The names of 500 followed libraries resolved by the directory provider from a hub on loopback:
// one profile look-up per library through the application's HTTP client, at most 8 at a time.
// Counters: the seconds for all 500 and the most look-ups seen in flight at once.

#include "fixtures/qt_bench_main.h"
#include "fixtures/run_to_end.h"
#include "hub/hub_server.h"
#include "providers/hub_directory_provider.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"
#include "services/preference_store.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>

using namespace vellumora;

namespace {

// Fills a hub server running in this process with 500 library profiles, then times how long a
// directory provider takes to have a display name for every one of them. The provider gets its
// profiles through an injected look-up that goes out over the application's HTTP client and counts
// the requests under way. The benchmark turns the event loop by hand until the names are in.
// Filling the hub happens before the measured loop.
constexpr int kFollows = 500;

struct LoopbackHub
{
    // Declared before the server, so it is destroyed after it: the database file's folder outlasts
    // the server that uses it.
    QTemporaryDir dir;
    std::unique_ptr<hub::HubServer> server;
    QStringList nodeIds;

    LoopbackHub()
    {
        hub::HubServerOptions options;
        options.databasePath = (dir.path() + "/hub.db").toStdString();
        options.creationRules = hub::CreationRules::unlimited();
        server = std::make_unique<hub::HubServer>(std::move(options));
        // Port 0 lets the system pick a free port, so the client below and url() ask the server
        // for the real one.
        server->bind("127.0.0.1", 0);
        server->start();
        httplib::Client client("127.0.0.1", server->port());
        for (int i = 0; i < kFollows; ++i) {
            const std::string id = "library-" + std::to_string(i);
            const nlohmann::json record{{"node_id", id},
                                        {"display_name", "Bibliothèque " + std::to_string(i)},
                                        {"book_count", i},
                                        {"is_listed", true},
                                        {"requires_approval", false},
                                        {"accept_from", "everyone"},
                                        {"allow_borrowing", true}};
            client.Post("/api/directory/nodes", record.dump(), "application/json");
            nodeIds.append(QString::fromStdString(id));
        }
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server->port()); }
};

void BM_NamesOf500Follows(benchmark::State& state)
{
    LoopbackHub hub;
    QTemporaryDir prefsDir;
    PreferenceStore prefs(prefsDir.path() + "/prefs.json");
    ApiService api(AuthService(), QString(), false);
    HttpClient client(hub.url(), std::chrono::seconds(5), std::chrono::seconds(5));
    int inFlight = 0;
    int mostInFlight = 0;
    HubDirectoryDependencies deps;
    deps.profileLookup = [&](QString nodeId) -> QCoro::Task<protocol::CoreHubProfile> {
        ++inFlight;
        mostInFlight = std::max(mostInFlight, inFlight);
        HttpResponse answer;
        try {
            answer = co_await client.get("/api/directory/nodes/" + nodeId);
        } catch (...) {
            // The count must fall on failure too, or one failed look-up would raise every later
            // reading of the maximum; the rethrow leaves the error to the provider.
            --inFlight;
            throw;
        }
        --inFlight;
        protocol::CoreHubProfile profile{};
        profile.nodeId = nodeId.toStdString();
        profile.displayName = answer.data.value("display_name", std::string());
        co_return profile;
    };
    double seconds = 0;
    for (auto _ : state) {
        HubDirectoryProvider provider(api, FfiService::instance(), prefs, deps);
        QElapsedTimer timer;
        timer.start();
        provider.resolveNames(hub.nodeIds);
        // Look-ups may finish out of order, so the last id alone proves nothing. Testing it first
        // merely spares the scan of all 500 ids on most turns.
        while (!provider.displayNameFor(hub.nodeIds.last()) ||
               !std::all_of(hub.nodeIds.begin(), hub.nodeIds.end(), [&](const QString& id) {
                   return provider.displayNameFor(id).has_value();
               }))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Overwritten each time, so the counter shows the last iteration, while the in-flight
        // maximum spans all three.
        seconds = timer.elapsed() / 1000.0;
    }
    state.counters["seconds_for_500"] = seconds;
    state.counters["most_in_flight"] = mostInFlight;
}
BENCHMARK(BM_NamesOf500Follows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
