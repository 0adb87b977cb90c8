// links: vellumora_ui vellumora_uiplugin Qt6::Quick PkgConfig::HTTPLIB
// The my-network tab with 500 saved peers, 500 hub follows and 50 installations nearby (1,050
// rows), over a loopback server that answers the local API as the core does (the peer list, the
// contacts) and the peers' own catalogue probe (10 ms each, like a peer on the LAN), with the hub
// directory's follows from a facade that answers as the core would:
//   - the merge of the four sources;
//   - an idle 3 s look at the discovery (nothing changed: no model reset);
//   - one keystroke of the search over the 1,050 rows;
//   - the page's first frame from the lists the last tab left;
//   - all 500 reachability probes (at most 8 at once) and the longest stall of the event loop.
#include "app/ui/support/view_scene.h"
#include "data/repositories_impl/contact_repository_impl.h"
#include "fixtures/loopback_server.h"
#include "fixtures/no_settings_link.h"
#include "fixtures/quick_bench_main.h"
#include "platform/secure_store/in_memory_secure_store.h"
#include "platform/timer_scheduler.h"
#include "providers/hub_directory_provider.h"
#include "providers/pending_peers_provider.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "services/peers/sync_service.h"
#include "services/preference_store.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/route_page.h"
#include "ui/network/connections/network_screen_controller.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <memory>
#include <stdexcept>
#include <thread>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;
using nlohmann::ordered_json;

namespace {

constexpr int kPeers = 500;
constexpr int kFollows = 500;
constexpr int kNearby = 50;

// Pads i in base 16 to 64 digits, the length of a 32-byte key: 500 becomes 61 zeros and then 1f4.
// Different numbers give different keys.
QString hexKey(int i)
{
    return QStringLiteral("%1").arg(i, 64, 16, QLatin1Char('0'));
}

// The local API's peer list and contacts, and the peers' catalogue probe.
class NetworkServer
{
public:
    NetworkServer()
    {
        // Each kept-alive connection of the tab's client holds a thread while it idles: enough
        // of them that the bench's own read of the peer list never waits behind those.
        server_.routes().new_task_queue = [] { return new httplib::ThreadPool(64); };
        server_.routes().Get("/api/books", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content(R"({"books": []})", "application/json");
        });
        server_.routes().Get("/api/contacts", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"contacts": []})", "application/json");
        });
        server_.routes().Get("/api/peers", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(peersBody_, "application/json");
        });
        // Started before the list is built, because every record carries the server's own base
        // address. The handler reads the body when a request comes, and no client knows the
        // address until this constructor has returned.
        server_.start();
        ordered_json peers = ordered_json::array();
        for (int i = 1; i <= kPeers; ++i)
            peers.push_back({{"id", i},
                             {"name", "Library " + std::to_string(i)},
                             {"url", server_.base().toStdString()},
                             {"library_uuid", "peer-uuid-" + std::to_string(i)},
                             {"ed25519_public_key", hexKey(i).toStdString()},
                             {"status", "active"},
                             {"connection_status", "accepted"}});
        peersBody_ = ordered_json({{"data", peers}}).dump();
    }
    QString base() const { return server_.base(); }

private:
    std::string peersBody_;
    bench::LoopbackServer server_; // last: it stops before the answers go
};

// The core's answers for the directory: registered, following 500 libraries, nothing pending.
class DirectoryFacade : public FfiService
{
public:
    QCoro::Task<std::optional<protocol::CoreDirectoryConfig>> hubDirectoryGetConfig() override
    {
        protocol::CoreDirectoryConfig config;
        config.nodeId = "own-node";
        config.acceptFrom = "everyone";
        co_return config;
    }
    QCoro::Task<std::vector<protocol::CoreHubFollow>> hubDirectoryListFollowing() override
    {
        std::vector<protocol::CoreHubFollow> follows;
        for (int i = 1; i <= kFollows; ++i) {
            protocol::CoreHubFollow follow;
            follow.id = i;
            follow.followerNodeId = "own-node";
            follow.followedNodeId = "hub-node-" + std::to_string(i);
            // Every fifth follow is pending: 5, 10 and so on up to 500, which makes 100 pending
            // and 400 active.
            follow.status = i % 5 ? "active" : "pending";
            follows.push_back(std::move(follow));
        }
        co_return follows;
    }
    QCoro::Task<std::vector<protocol::CoreHubFollow>> hubDirectoryPendingRequests() override
    {
        co_return {};
    }
    QCoro::Task<std::vector<protocol::CoreHubFollow>> hubDirectoryListFollowers() override
    {
        co_return {};
    }
};

// Timers that never fire: the measured ticks are called directly.
class StillTimers : public TimerScheduler
{
public:
    // The callback is dropped, but each call still gets a new id, from 1 upwards, so a caller can
    // tell its timers apart.
    Id start(std::chrono::milliseconds, std::function<void()>) override { return ++last_; }
    void cancel(Id) override {}

private:
    Id last_ = 0;
};

QList<DiscoveredPeer> nearbyInstallations()
{
    QList<DiscoveredPeer> peers;
    for (int i = 1; i <= kNearby; ++i) {
        DiscoveredPeer peer;
        peer.name = QStringLiteral("Nearby %1").arg(i);
        peer.host = QStringLiteral("192.168.7.%1").arg(i);
        peer.port = 8000;
        peer.libraryId = QStringLiteral("nearby-uuid-%1").arg(i);
        // Keys 1001 to 1050 stay clear of the saved peers' 1 to 500, so no installation nearby
        // shares a key with a peer.
        peer.ed25519PublicKey = hexKey(1000 + i);
        peers.append(peer);
    }
    return peers;
}

// Runs a nested event loop for about this long, so that network replies, coroutines and posted
// events make progress while the calling benchmark waits.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Everything the tab is made over, once for the program.
class Network
{
public:
    // Members are initialised in the order they are declared, not the order written here: the
    // folder comes before the preferences in it, the server before the API client that takes its
    // address, and the facade before the directory that calls it. Keep that order when adding a
    // member.
    Network()
        : prefs_(dir_.filePath("preferences.json")),
          settings_(prefs_, AppLocale{"en", "US"}, std::make_unique<bench::NoSettingsLink>()),
          api_(AuthService(), server_.base()), contacts_(api_),
          directory_(api_, facade_, prefs_,
                     HubDirectoryDependencies{
                         .profileLookup = [](QString) -> QCoro::Task<protocol::CoreHubProfile> {
                             throw std::runtime_error("Hub error 404: not found");
                             // Never reached, but it makes the lambda a coroutine. The exception
                             // is then stored in the task and appears where the task is awaited;
                             // without this line it would escape from the call itself.
                             co_return protocol::CoreHubProfile{};
                         }}),
          pending_(PendingPeersProvider::Source{
                       []() -> QCoro::Task<ordered_json> { co_return ordered_json::object(); },
                       []() -> QCoro::Task<ordered_json> { co_return ordered_json::array(); }},
                   false),
          sync_(api_, [] { return false; }), nearby_(nearbyInstallations())
    {
        settings_.loadSettings();
        Theme::loadFonts();
        // Made in the body rather than in the initialiser list, since the settings and the fonts
        // have to be loaded first.
        scene_ = std::make_unique<testing::ViewScene>(settings_);
    }

    std::unique_ptr<MyNetworkController> controller()
    {
        // Every controller works over the same services and is not started here. Translation hands
        // back the key itself, so no language files are involved.
        return std::make_unique<MyNetworkController>(MyNetworkController::Deps{
            .api = api_,
            .contacts = contacts_,
            .directory = directory_,
            .pendingPeers = pending_,
            .sync = sync_,
            .settings = settings_,
            .prefs = prefs_,
            .snackBars = snackBars_,
            .timers = timers_,
            .cache = cache_,
            .libraryId = []() -> QCoro::Task<std::optional<qint64>> { co_return std::nullopt; },
            .discovered = [this] { return nearby_; },
            .translate = [](const QString& key) { return key; },
        });
    }
    // A tab with its first load done.
    std::unique_ptr<MyNetworkController> loaded()
    {
        auto tab = controller();
        bool done = false;
        // Connected before start(), so the signal is caught even if it comes during that call.
        QObject::connect(tab.get(), &MyNetworkController::loaded, [&done] { done = true; });
        tab->start();
        // Waits at most 500 turns of 10 ms, about 5 s, and then hands the tab back whether or not
        // the signal came.
        for (int i = 0; i < 500 && !done; ++i)
            spin(10);
        return tab;
    }

    // Needs a tab to have been loaded before, because the follows are read from what the directory
    // already holds. The peers are fetched anew with a blocking request, which works without the
    // event loop as the server answers from its own threads.
    RelationMerger::Sources sources()
    {
        RelationMerger::Sources s;
        // Taken by value on purpose: the parsed document is a temporary, and a reference into it
        // would dangle after this statement.
        const auto peers = nlohmann::ordered_json::parse(awaitPeers())["data"];
        for (const auto& record : peers)
            s.members.push_back(NetworkMember::fromPeer(record));
        s.follows = directory_.following();
        s.discovered = nearby_;
        return s;
    }
    DirectoryNames names()
    {
        // The three functions ask the directory at the moment they are called, so whatever
        // look-ups the merge makes count towards its measured time.
        DirectoryNames n;
        n.avatarFor = [this](const QString& id) { return directory_.avatarConfigFor(id); };
        n.displayNameFor = [this](const QString& id) { return directory_.displayNameFor(id); };
        n.customFollowName = [this](const QString& id) { return directory_.customFollowName(id); };
        return n;
    }

    NetworkLists& cache() { return cache_; }
    testing::ViewScene& scene() { return *scene_; }
    HubDirectoryProvider& directory() { return directory_; }

private:
    // Throws when the list does not come (a loaded machine may drop the loopback connection).
    std::string awaitPeers()
    {
        httplib::Client client(server_.base().toStdString());
        const httplib::Result reply = client.Get("/api/peers");
        if (!reply)
            throw std::runtime_error("the peer list was not answered: " +
                                     httplib::to_string(reply.error()));
        return reply->body;
    }

    QTemporaryDir dir_;
    NetworkServer server_;
    PreferenceStore prefs_;
    ThemeProvider settings_;
    ApiService api_;
    ContactRepositoryImpl contacts_;
    DirectoryFacade facade_;
    HubDirectoryProvider directory_;
    PendingPeersProvider pending_;
    SyncService sync_;
    SnackBarHost snackBars_;
    StillTimers timers_;
    NetworkLists cache_;
    QList<DiscoveredPeer> nearby_;
    std::unique_ptr<testing::ViewScene> scene_;
};

Network& network()
{
    // Built on first use, which puts it after main() has set the secure storage; a global object
    // would be constructed before main() ran.
    static Network instance;
    return instance;
}

void BM_MergeOf500Peers500FollowsAnd50Nearby(benchmark::State& state)
{
    auto tab = network().loaded(); // the directory holds its follows
    RelationMerger::Sources sources;
    try {
        sources = network().sources();
    } catch (const std::exception& e) {
        // An exception leaving the benchmark would end the whole program; this reports the failure
        // and lets the other benchmarks run.
        state.SkipWithError(e.what());
        return;
    }
    const DirectoryNames names = network().names();
    std::size_t rows = 0;
    for (auto _ : state) {
        const NetworkLists lists = RelationMerger::merge(sources, names);
        // With no two records joined into one, the sum is 500 + 500 + 50 = 1,050. A lower figure
        // means the merge treated some as the same library.
        rows = lists.relations.size() + lists.localPeers.size() + lists.borrowers.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_MergeOf500Peers500FollowsAnd50Nearby)->Unit(benchmark::kMillisecond);

void BM_IdleLocalTick(benchmark::State& state)
{
    auto tab = network().loaded();
    int resets = 0;
    // Connected after the first load, so the resets of the load itself are not counted and the
    // counter speaks for the idle ticks alone.
    QObject::connect(tab->rows(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    for (auto _ : state)
        tab->refreshLocalPeers();
    state.counters["rows"] = tab->rows()->rowCount();
    state.counters["modelResets"] = resets;
}
BENCHMARK(BM_IdleLocalTick)->Unit(benchmark::kMicrosecond);

void BM_SearchKeystrokeOver1050Rows(benchmark::State& state)
{
    auto tab = network().loaded();
    // The twelve texts narrow the list, widen it again and end with an empty search, so both
    // directions are timed. The index wraps: the thirteenth keystroke is "l" again.
    const QStringList typed{"l",       "li",        "lib",        "libr",      "libra",   "librar",
                            "library", "library 4", "library 42", "library 4", "library", ""};
    int i = 0;
    for (auto _ : state)
        tab->editSearch(typed[i++ % typed.size()]);
    // Clears the search so that the row counter shows the full list and not what matched the text
    // the loop happened to stop at.
    tab->editSearch({});
    state.counters["rows"] = tab->rows()->rowCount();
}
BENCHMARK(BM_SearchKeystrokeOver1050Rows)->Unit(benchmark::kMicrosecond);

void BM_PageFirstFrameFromCaches(benchmark::State& state)
{
    // The tab itself is destroyed at the end of this statement; what remains for the pages below
    // is the shared cache and the directory's follows.
    network().loaded(); // fills the caches
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        RoutePage::Contents contents;
        contents.screen = QStringLiteral("NetworkScreen");
        auto page = std::make_unique<RoutePage>(contents);
        // Both controllers are handed over as raw pointers: release() gives up the unique_ptr's
        // ownership, and nothing in this function deletes either of them.
        page->setController(new NetworkScreenController(
            NetworkScreenController::Deps{.directory = network().directory()},
            network().controller().release(), 0));
        QString error;
        auto window = network().scene().showPage("NetworkScreen", page.get(),
                                                 QUrl(QStringLiteral("qrc:/bench.qml")), error);
        if (!window) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        waitForNextFrame(window.get());
        // The time is taken here, so it covers making the page, its controllers and the window up
        // to the first frame, but not the teardown below.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // The window goes before the page it was given to show. The pause afterwards lets leftover
        // events run before the next iteration starts its clock.
        window.reset();
        page.reset();
        spin(50);
    }
}
BENCHMARK(BM_PageFirstFrameFromCaches)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

void BM_ProbesOf500LoopbackPeers(benchmark::State& state)
{
    double mostInFlight = 0;
    qint64 longestStallMs = 0;
    for (auto _ : state) {
        // Takes a tab that has not been started, unlike the other benchmarks, because the clock
        // has to start inside the handler of the loaded signal.
        auto tab = network().controller();
        qint64 stall = 0;
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { stall = std::max(stall, sinceTick.restart()); });
        QElapsedTimer timer;
        bool started = false;
        QObject::connect(tab.get(), &MyNetworkController::loaded, [&] {
            timer.start();
            // Restarted here so that the time spent loading the lists is not taken for a stall of
            // the probing.
            sinceTick.restart();
            ticker.start(1);
            started = true;
        });
        tab->start();
        const auto answered = [&] {
            int online = 0;
            for (bool up : tab->peerOnline())
                online += up ? 1 : 0;
            return online;
        };
        // Ends when all 500 peers are online or after 3,000 turns of 2 ms, about 6 s. The
        // "answered" counter tells the two apart: 500 means every probe succeeded.
        for (int i = 0; i < 3000 && (!started || answered() < kPeers); ++i)
            spin(2);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        ticker.stop();
        mostInFlight = std::max(mostInFlight, double(tab->mostProbesInFlight()));
        longestStallMs = std::max(longestStallMs, stall);
        state.counters["answered"] = answered();
        // The tab is destroyed and its remaining events run after the time has been set and the
        // ticker stopped, so neither result includes them.
        tab.reset();
        spin(100);
    }
    state.counters["mostInFlight"] = mostInFlight;
    state.counters["longestStallMs"] = double(longestStallMs);
}
// A floor for reading the result: 500 probes at 8 a time make 63 rounds, and at 10 ms each that is
// about 630 ms before any overhead.
BENCHMARK(BM_ProbesOf500LoopbackPeers)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the benchmarks run, since the shared services create an AuthService on
    // first use. With the store in memory, the run does not depend on the machine's own key store.
    AuthService::setStorage(std::make_shared<InMemorySecureStore>());
    return runQuickBenchmarks(argc, argv);
}
