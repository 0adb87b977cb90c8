// links: vellumora_ui vellumora_uiplugin native_lib_app_obj Qt6::Quick PkgConfig::HTTPLIB
// The search for a book across five connected libraries of 100k books each:
//   - bridge: this library's core in this process, the five libraries vellumora-core processes on
//     127.0.0.2 that it is connected to; the core brings its copy of each catalogue up to date and
//     narrows it by the text, the screen applies its rule to what comes back. "first" includes the
//     five whole catalogues coming over; "again" is a search once the copies are current;
//   - http/<n>: the same catalogues from n loopback servers that answer "not modified" to a
//     current entity tag; "first" fetches, parses and packs them, "again" finds those the
//     catalogue cache kept with their match keys ("cache_mb": what it holds);
//   - bridge_past_a_stalling_library: the five libraries of "bridge", the fifth reached through a
//     relay that, once armed, lets its next catalogue answer through and then answers nothing for
//     30 s (a library that leaves right after answering). "usual_ms": a search before; then the
//     search it answers and stalls after, and the next two at once: when the other four had
//     answered ("answered_four_ms", "next_four_ms", "third_four_ms"), how many of them did
//     ("next_answered"), and the whole search, which waits out the application's 5 s for the
//     fifth ("next_search_ms");
//   - in_flight: 500 saved libraries of which 20 are accepted, each answering after 20 ms: the
//     most catalogue requests of one search under way at once;
//   - view_stats: the core's view statistics over 500 libraries' views of a whole year (no hub
//     registration, so no round trip).
// "max_stall_ms" is the longest the event loop went without turning during the searches.

#include "app/support/own_address.h"
#include "fixtures/catalogue_fill.h"
#include "fixtures/quick_bench_main.h"
#include "fixtures/run_to_end.h"
#include "fixtures/stall_meter.h"
#include "network/listening_library.h"
#include "support/stalling_proxy.h"

#include "platform/secure_store/in_memory_secure_store.h"
#include "platform/timer_scheduler.h"
#include "services/api/api_service.h"
#include "services/api/api_service_support.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "services/http/http_client.h"
#include "src/native/api/core_books.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/network/search/network_search_controller.h"
#include "utils/async/scheduled_wait.h"

#include <QElapsedTimer>
#include <QProcess>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

using namespace vellumora;
using nlohmann::ordered_json;

namespace {

constexpr int kBooks = 100'000;
constexpr int kLibraries = 5;

std::filesystem::path benchFolder()
{
    return std::filesystem::temp_directory_path() / "vellumora-network-search-bench";
}

// A library of the shared sample catalogue served by a vellumora-core process on 127.0.0.2.
class SearchedLibrary
{
public:
    SearchedLibrary(const std::filesystem::path& catalogue, int number)
        : dir_(benchFolder() / ("library-" + std::to_string(number)))
    {
        std::filesystem::create_directories(dir_);
        std::filesystem::copy_file(catalogue, dir_ / "library.db",
                                   std::filesystem::copy_options::overwrite_existing);
        url_ = bench::startListeningLibrary(process_, dir_ / "library.db",
                                            QStringLiteral("searched-%1").arg(number),
                                            "Library " + std::to_string(number), api_);
    }
    ~SearchedLibrary()
    {
        process_.terminate();
        process_.waitForFinished(10000);
    }
    const QString& url() const { return url_; }
    std::uint16_t listenerPort() const { return std::uint16_t(url_.section(':', 2).toInt()); }

private:
    std::filesystem::path dir_;
    QProcess process_;
    HttpClient api_;
    QString url_;
};

// A catalogue answer already written, with its entity tag: "not modified" for a current one.
class CatalogueServer
{
public:
    explicit CatalogueServer(std::string body) : body_(std::move(body))
    {
        server_.Get("/api/books", [this](const httplib::Request& request,
                                         httplib::Response& response) {
            if (request.has_param("since")) {
                response.set_content(R"({"operations": [], "latest_cursor": 1, "has_more": false})",
                                     "application/json");
                return;
            }
            response.set_header("ETag", "\"catalogue-1\"");
            response.set_header("X-Catalog-Cursor", "1");
            if (request.get_header_value("If-None-Match") == "\"catalogue-1\"") {
                response.status = 304;
                return;
            }
            response.set_content(body_, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CatalogueServer()
    {
        server_.stop();
        thread_.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

private:
    std::string body_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// This library (the core in this process) and the five it searches.
class World
{
public:
    World()
    {
        qputenv("VELLUMORA_ALLOW_LOOPBACK_PEERS", "1");
        std::filesystem::remove_all(benchFolder());
        std::filesystem::create_directories(benchFolder());
        const auto catalogue = benchFolder() / "catalogue.db";
        bench::fillCatalogue(catalogue, kBooks);
        {
            // A public catalogue as a typical library's: short descriptions, no summaries.
            SQLite::Database db(catalogue.string(), SQLite::OPEN_READWRITE);
            db.exec("UPDATE books SET summary = NULL");
        }
        AuthService::setStorage(std::make_shared<InMemorySecureStore>());
        PeerNetwork::replaceInstanceForTests(std::make_unique<testing::OwnAddress>());
        own_ = benchFolder() / "own.db";
        bench::fillCatalogue(own_, 20);
        runToEnd(native::initBackend(own_.string()));
        const int port = runToEnd(FfiService::instance().startServer(0)).value_or(0);
        ApiService::setHttpPort(port);
        bridge_ = std::make_unique<ApiService>(AuthService(),
                                               QString::fromLatin1(ApiService::kFfiBaseUrl), true);
        http_ = std::make_unique<ApiService>(AuthService(), QStringLiteral("http://127.0.0.1:1"));
        runToEnd(native::initIdentityFfi("searching-library"));
        const HttpClient local(QStringLiteral("http://127.0.0.1:%1").arg(port));
        runToEnd(local.post("/api/setup", ordered_json{{"library_name", "Searching library"}}));
        runToEnd(local.post("/api/devices/listener",
                            ordered_json{{"address", "127.0.0.1"}, {"port", 0}}));
        for (int i = 0; i < kLibraries; ++i) {
            libraries_.push_back(std::make_unique<SearchedLibrary>(catalogue, i + 1));
            ApiService::PeerConnection c;
            c.name = QStringLiteral("Library %1").arg(i + 1);
            c.url = libraries_.back()->url();
            runToEnd(bridge_->connectPeer(c));
        }
        // The HTTP mode's libraries answer what the first one's listener answers.
        httplib::Client listener("127.0.0.2", libraries_[0]->url().section(':', 2).toInt());
        listener.set_read_timeout(120, 0);
        const std::string body = listener.Get("/api/books?owned_only=true")->body;
        for (int i = 0; i < kLibraries; ++i)
            servers_.push_back(std::make_unique<CatalogueServer>(body));
    }
    ~World()
    {
        libraries_.clear();
        servers_.clear();
        bridge_.reset();
        http_.reset();
        PeerNetwork::replaceInstanceForTests(nullptr);
    }

    ApiService& bridge() { return *bridge_; }
    const SearchedLibrary& library(std::size_t i) const { return *libraries_[i]; }
    ApiService& http() { return *http_; }
    const std::filesystem::path& ownFile() const { return own_; }
    std::vector<QString> httpUrls() const
    {
        std::vector<QString> out;
        for (const auto& server : servers_)
            out.push_back(server->url());
        return out;
    }

private:
    std::filesystem::path own_;
    std::unique_ptr<ApiService> bridge_;
    std::unique_ptr<ApiService> http_;
    std::vector<std::unique_ptr<SearchedLibrary>> libraries_;
    std::vector<std::unique_ptr<CatalogueServer>> servers_;
};

// Made on first use and ended before the application object: the libraries' processes and the
// core's server stop while the event loop still exists.
std::unique_ptr<World>& worldSlot()
{
    static std::unique_ptr<World> w;
    return w;
}

World& world()
{
    if (!worldSlot())
        worldSlot() = std::make_unique<World>();
    return *worldSlot();
}

QCoro::Task<bool> searchDone(QCoro::Task<void> search)
{
    co_await std::move(search);
    co_return true;
}

QCoro::Task<ApiResponse> benchPeerList(ordered_json peers)
{
    co_return ApiResponse::withData(200, QStringLiteral("/api/peers"), {{"data", peers}});
}

ordered_json acceptedPeers(const std::vector<QString>& urls)
{
    ordered_json peers = ordered_json::array();
    for (std::size_t i = 0; i < urls.size(); ++i)
        peers.push_back({{"id", i + 1},
                         {"name", "Library " + std::to_string(i + 1)},
                         {"url", urls[i].toStdString()},
                         {"status", "active"},
                         {"connection_status", "connected"}});
    return peers;
}

struct SearchTimes
{
    double firstMs = 0;
    double againMs = 0;
    double maxStallMs = 0;
    int results = 0;
};

// A first search and `again` more of another text over `api`'s peer list `peers`.
SearchTimes timeSearches(ApiService& api, NetworkSearchController::PeerList peers, int again)
{
    SnackBarHost snackBars;
    ApiService* a = &api;
    NetworkSearchController controller(NetworkSearchController::Deps{
        .peers = std::move(peers),
        .books =
            [a](QString url, QString query, std::function<void()> received) {
                return a->getPeerBooksByUrl(url, query, std::move(received));
            },
        .requestBook = {},
        .snackBars = snackBars,
        .timers = TimerScheduler::system(),
        .translate = [](const QString& key) { return key; },
        .queryInCore = api.useFfi(),
        .log = [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); },
    });
    SearchTimes times;
    bench::StallMeter stalls;
    QElapsedTimer clock;
    clock.start();
    // Waited for as the application waits: in an event loop that sleeps until something is
    // posted, leaving the processors to the fetches and the matching.
    runInEventLoop(searchDone(controller.search(QStringLiteral("volume 7777"))));
    times.firstMs = clock.nsecsElapsed() / 1e6;
    std::vector<double> runs;
    for (int i = 0; i < again; ++i) {
        clock.restart();
        runInEventLoop(searchDone(controller.search(i % 2 ? QStringLiteral("Number 4999")
                                                          : QStringLiteral("volume 4242"))));
        runs.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    times.againMs = runs.empty() ? 0 : runs[runs.size() / 2];
    times.maxStallMs = stalls.longestMs();
    times.results = controller.results()->rowCount();
    return times;
}

void report(benchmark::State& state, const SearchTimes& t)
{
    state.counters["first_ms"] = t.firstMs;
    state.counters["again_median_ms"] = t.againMs;
    state.counters["max_stall_ms"] = t.maxStallMs;
    state.counters["results"] = t.results;
}

void BridgeSearch(benchmark::State& state)
{
    ApiService* api = &world().bridge();
    SearchTimes t;
    for (auto _ : state)
        t = timeSearches(
            *api, [api] { return api->getPeers(); }, 6);
    report(state, t);
}
BENCHMARK(BridgeSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void HttpSearch(benchmark::State& state)
{
    auto urls = world().httpUrls();
    urls.resize(std::size_t(state.range(0)));
    const ordered_json peers = acceptedPeers(urls);
    SearchTimes t;
    for (auto _ : state)
        t = timeSearches(
            world().http(), [peers] { return benchPeerList(peers); }, 6);
    report(state, t);
    // The catalogue cache's budget decides how many of the five stay cached between searches.
    const auto& cache = world().http().peerCatalogCache();
    state.counters["cache_mb"] = double(cache.bytes()) / 1e6;
    // What one cached book costs: its share of its packed group and its entry in the list.
    state.counters["cache_bytes_per_book"] =
        cache.size() ? double(cache.bytes()) / double(cache.size() * std::size_t(kBooks)) : 0;
    // What the search keeps per book beside the cache while its screen is open: the match keys.
    if (const auto kept = world().http().peerCatalogCache().find(
            urls.back() + QStringLiteral("/api/books?owned_only=true"));
        kept && kept->bookList()) {
        const NetworkMatchKeys keys = network_search::matchKeysOf(*kept->bookList());
        const double bytes =
            double(keys.text.capacity()) + double(keys.bounds.capacity() * sizeof(keys.bounds[0]));
        state.counters["keys_bytes_per_book"] = bytes / double(kBooks);
    }
}
// A catalogue of 100k books takes about 6 MB in the cache (some 650 bytes of JSON text per book
// packed to about 38, and a 24-byte entry): five fit the catalogue cache's budget.
BENCHMARK(HttpSearch)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// --- One library that stalls right after its answer ---

struct AnsweredTimes
{
    double fourMs = 0; // when the fourth of the others answered (0: they did not all)
    int answered = 0;  // how many of the others answered
    double searchMs = 0;
};

// One search in the bridge over every library; `stalling` is the address of the one that stalls.
AnsweredTimes timeAnswers(ApiService& api, const QString& stalling)
{
    SnackBarHost snackBars;
    ApiService* a = &api;
    QElapsedTimer clock;
    std::vector<double> answeredAt;
    auto timed = [a, &clock, &answeredAt,
                  stalling](QString url, QString query,
                            std::function<void()> received) -> QCoro::Task<ApiResponse> {
        ApiResponse answer = co_await a->getPeerBooksByUrl(url, query, std::move(received));
        if (url != stalling && answer.isSuccess())
            answeredAt.push_back(clock.nsecsElapsed() / 1e6);
        co_return answer;
    };
    NetworkSearchController controller(NetworkSearchController::Deps{
        .peers = [a] { return a->getPeers(); },
        .books = timed,
        .requestBook = {},
        .snackBars = snackBars,
        .timers = TimerScheduler::system(),
        .translate = [](const QString& key) { return key; },
        .queryInCore = true,
    });
    clock.start();
    runInEventLoop(searchDone(controller.search(QStringLiteral("volume 7777"))));
    AnsweredTimes times;
    times.searchMs = clock.nsecsElapsed() / 1e6;
    times.answered = int(answeredAt.size());
    if (answeredAt.size() >= std::size_t(kLibraries - 1))
        times.fourMs = *std::max_element(answeredAt.begin(), answeredAt.end());
    return times;
}

void BridgeSearchPastAStallingLibrary(benchmark::State& state)
{
    ApiService& api = world().bridge();
    const SearchedLibrary& fifth = world().library(kLibraries - 1);
    testing::StallingProxy relay("127.0.0.2", fifth.listenerPort(), std::chrono::seconds(30));
    const QString relayUrl = QString::fromStdString(relay.url());
    std::optional<std::int64_t> fifthId;
    for (const auto& peer : api_support::valueOf(runToEnd(api.getPeers()).data, "data"))
        if (peer.value("url", std::string()) == fifth.url().toStdString())
            fifthId = peer["id"].get<std::int64_t>();
    if (!fifthId) {
        state.SkipWithError("the fifth library is not connected");
        return;
    }
    // The fifth is reached through the relay from now on (it proves its key there).
    runToEnd(api.updatePeerUrl(*fifthId, relayUrl, std::nullopt));
    AnsweredTimes usual, answered, next, third;
    for (auto _ : state) {
        usual = timeAnswers(api, relayUrl);
        relay.arm();
        answered = timeAnswers(api, relayUrl);
        next = timeAnswers(api, relayUrl);
        third = timeAnswers(api, relayUrl);
    }
    relay.disarm();
    runToEnd(api.updatePeerUrl(*fifthId, fifth.url(), std::nullopt));
    state.counters["usual_ms"] = usual.fourMs;
    state.counters["answered_four_ms"] = answered.fourMs;
    state.counters["next_four_ms"] = next.fourMs;
    state.counters["next_answered"] = next.answered;
    state.counters["next_search_ms"] = next.searchMs;
    state.counters["third_four_ms"] = third.fourMs;
    state.counters["third_answered"] = third.answered;
}
BENCHMARK(BridgeSearchPastAStallingLibrary)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// --- Every connected library asked at once, the pending ones not at all ---

struct InFlight
{
    int now = 0;
    int most = 0;
    int asked = 0;
};

QCoro::Task<ApiResponse> answerAfter20ms(InFlight* count)
{
    ++count->asked;
    count->most = std::max(count->most, ++count->now);
    co_await waitOn(TimerScheduler::system(), std::chrono::milliseconds(20));
    --count->now;
    co_return ApiResponse::withData(200, QStringLiteral("/api/books"),
                                    {{"books", {{{"id", 1}, {"title", "The Hobbit"}}}}});
}

void InFlightOf500Saved(benchmark::State& state)
{
    ordered_json peers = ordered_json::array();
    for (int i = 0; i < 500; ++i)
        peers.push_back({{"id", i + 1},
                         {"name", "Library " + std::to_string(i + 1)},
                         {"url", "http://192.0.2.1:" + std::to_string(8100 + i)},
                         {"status", "active"},
                         {"connection_status", i % 25 == 0 ? "connected" : "pending"}});
    InFlight count;
    SnackBarHost snackBars;
    NetworkSearchController controller(NetworkSearchController::Deps{
        .peers = [peers] { return benchPeerList(peers); },
        .books = [&count](QString, QString,
                          std::function<void()>) { return answerAfter20ms(&count); },
        .requestBook = {},
        .snackBars = snackBars,
        .timers = TimerScheduler::system(),
        .translate = [](const QString& key) { return key; },
    });
    for (auto _ : state)
        runToEnd(searchDone(controller.search(QStringLiteral("hobbit"))));
    state.counters["max_in_flight"] = count.most;
    state.counters["asked_per_search"] = double(count.asked) / double(state.iterations());
}
BENCHMARK(InFlightOf500Saved)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// --- The core's view statistics ---

void ViewStatsOf500LibrariesOverAYear(benchmark::State& state)
{
    world();
    {
        SQLite::Database db(world().ownFile().string(), SQLite::OPEN_READWRITE);
        db.setBusyTimeout(5000);
        SQLite::Transaction tx(db);
        db.exec("DELETE FROM peer_catalogue_views");
        SQLite::Statement insert(db, "INSERT INTO peer_catalogue_views (peer_id, day) VALUES "
                                     "(?1, date('now', '-' || ?2 || ' days'))");
        for (int peer = 1; peer <= 500; ++peer)
            for (int day = 0; day < 365; ++day) {
                insert.bind(1, peer);
                insert.bind(2, day);
                insert.exec();
                insert.reset();
            }
        tx.commit();
    }
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = runToEnd(native::getLibraryViewStats()).size();
    state.counters["answer_bytes"] = double(bytes);
}
BENCHMARK(ViewStatsOf500LibrariesOverAYear)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    return runQuickBenchmarks(
        argc, argv, [] { native::NativeLib::instance().init(); }, [] { worldSlot().reset(); });
}
