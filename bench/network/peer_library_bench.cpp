// links: vellumora_ui vellumora_uiplugin native_lib_app_obj Qt6::Quick PkgConfig::HTTPLIB
// The page of another library's catalogue at 10k and 100k books: this library's core in bridge
// mode (in this process) and the other library as a vellumora-core process on 127.0.0.2 that
// accepted this one, as after a connection on the local network.
//   - stored_copy: the page opened over the core's stored copy of a library that is away, to its
//     rows in the model (the views draw only the rows on screen), with the longest stall of the
//     event loop over the whole first load;
//   - revisit: the same page opened again in the run (the catalogue kept in memory);
//   - live_rest: the page of the reachable library without a stored copy, from page 0 on screen to
//     every book on screen (the rest in one fetch through a cold catalogue cache);
//   - sort_switch: the typed search opened over a new table (the order made off the event loop);
//   - keystroke: one keystroke of a typed search once the order is known;
//   - hub_merge: the hub's entries of every book merged (one in ten retitled);
//   - relay_pages: 2,000 relay pages of 50 books appended to the table and the rows, with the
//     time of the last 200 pages against the first 200 (linear work keeps them equal);
//   - model_bytes: what the table and the model hold per book beside the books' texts.
// A summary against the targets is printed at the end.

#include "app/support/own_address.h"
#include "fixtures/catalogue_fill.h"
#include "fixtures/no_settings_link.h"
#include "fixtures/quick_bench_main.h"
#include "fixtures/run_to_end.h"
#include "fixtures/stall_meter.h"
#include "network/listening_library.h"

#include "platform/secure_store/in_memory_secure_store.h"
#include "platform/timer_scheduler.h"
#include "providers/network/peer_borrow_state.h"
#include "providers/network/peer_catalogue_memory.h"
#include "providers/network/peer_catalogue_session.h"
#include "providers/network/peer_hub_merge.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "services/http/http_client.h"
#include "services/hub/city_repository.h"
#include "services/peers/peer_catalog_cache.h"
#include "services/preference_store.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/network/peer_library/peer_book_list_model.h"
#include "ui/network/peer_library/peer_library_controller.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <map>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;
using nlohmann::ordered_json;

namespace {

void finish(QCoro::Task<void> task)
{
    runToEnd([](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task)));
}

template <class Done> bool spinUntil(Done done, int ms = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// The other library: `books` books in a vellumora-core process listening for peers on 127.0.0.2.
class OtherLibrary
{
public:
    explicit OtherLibrary(int books)
        : dir_(std::filesystem::temp_directory_path() /
               ("vellumora-peer-library-bench-" + std::to_string(books)))
    {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        const auto file = dir_ / "other.db";
        bench::fillCatalogue(file, books);
        {
            // A public catalogue as a typical library's: short descriptions, no summaries.
            SQLite::Database db(file.string(), SQLite::OPEN_READWRITE);
            db.exec("UPDATE books SET summary = NULL");
        }
        url_ = bench::startListeningLibrary(process_, file, QStringLiteral("other-%1").arg(books),
                                            "Other library", api_);
    }
    ~OtherLibrary()
    {
        process_.terminate();
        process_.waitForFinished(10000);
        std::filesystem::remove_all(dir_);
    }
    const QString& url() const { return url_; }
    const HttpClient& api() const { return api_; }

private:
    std::filesystem::path dir_;
    QProcess process_;
    HttpClient api_;
    QString url_;
};

struct Figures
{
    double storedMs = 0, storedStallMs = 0, revisitMs = 0, liveRestMs = 0, liveStallMs = 0,
           sortMs = 0, keystrokeMs = 0, keystrokeMaxMs = 0, mergeMs = 0, bytesPerBook = 0;
};
std::map<int, Figures> g_figures;
struct RelayFigures
{
    double ms = 0, firstMs = 0, lastMs = 0, bytesPerBook = 0;
} g_relay;
double g_idleStallMs = 0;

// This library (the core in bridge mode, with its peer listener), the page's services and the
// other libraries of each size, connected and accepted, plus an away library per size whose
// stored copy holds the same books.
class World
{
public:
    World()
        : prefs_(dir_.filePath("preferences.json")),
          settings_(prefs_, AppLocale{"en", "US"}, std::make_unique<bench::NoSettingsLink>())
    {
        qputenv("VELLUMORA_ALLOW_LOOPBACK_PEERS", "1");
        const auto folder = std::filesystem::temp_directory_path() / "vellumora-peer-library-a";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        bench::fillCatalogue(folder / "library.db", 20);
        AuthService::setStorage(std::make_shared<InMemorySecureStore>());
        PeerNetwork::replaceInstanceForTests(std::make_unique<testing::OwnAddress>());
        runToEnd(native::initBackend((folder / "library.db").string()));
        const int port = runToEnd(FfiService::instance().startServer(0)).value_or(0);
        ApiService::setHttpPort(port);
        api_ = std::make_unique<ApiService>(AuthService(),
                                            QString::fromLatin1(ApiService::kFfiBaseUrl), true);
        local_ = HttpClient(QStringLiteral("http://127.0.0.1:%1").arg(port));
        runToEnd(native::initIdentityFfi("library-a"));
        runToEnd(local_.post("/api/setup", ordered_json{{"library_name", "Library A"}}));
        runToEnd(local_.post("/api/devices/listener",
                             ordered_json{{"address", "127.0.0.1"}, {"port", 0}}));
        prefs_.set(QStringLiteral("peerOfflineCachingEnabled"), true);
        finish(settings_.loadSettings());
    }
    ~World()
    {
        others_.clear();
        api_.reset();
        PeerNetwork::replaceInstanceForTests(nullptr);
    }

    struct Peers
    {
        std::unique_ptr<OtherLibrary> other;
        std::int64_t reachable = 0;
        std::int64_t away = 0;
        QString awayUrl;
    };

    // The libraries of that size, made on first use.
    Peers& peers(int books)
    {
        Peers& p = others_[books];
        if (p.other)
            return p;
        p.other = std::make_unique<OtherLibrary>(books);
        ApiService::PeerConnection c;
        c.name = QStringLiteral("Other library");
        c.url = p.other->url();
        const ApiResponse connected = runToEnd(api_->connectPeer(c));
        p.reachable = connected.data.value("id", std::int64_t(0));
        const ordered_json theirs = runToEnd(p.other->api().get("/api/peers")).data["data"];
        for (const auto& peer : theirs)
            runToEnd(p.other->api().put(
                QStringLiteral("/api/peers/%1/status").arg(peer["id"].get<int>()),
                ordered_json{{"status", "active"}}));
        // The away library: a saved address where nothing listens, and the same books stored.
        p.awayUrl = QStringLiteral("http://127.0.0.3:%1").arg(9 + books / 10000);
        const HttpResponse saved = runToEnd(
            local_.post("/api/peers/connect",
                        ordered_json{{"name", "Away library"}, {"url", p.awayUrl.toStdString()}}));
        p.away = saved.data["id"].get<std::int64_t>();
        httplib::Client listener(p.other->url().mid(7).section(':', 0, 0).toStdString(),
                                 p.other->url().section(':', 2).toInt());
        listener.set_read_timeout(120, 0);
        const auto all = listener.Get("/api/books?owned_only=true");
        const ordered_json catalogue = ordered_json::parse(all->body);
        const ordered_json& list = catalogue.is_array() ? catalogue : catalogue["books"];
        const HttpResponse stored =
            runToEnd(local_.post(QStringLiteral("/api/peers/%1/cache_books").arg(p.away),
                                 ordered_json{{"books", list}}));
        if (stored.statusCode != 200)
            std::fprintf(stderr, "stored copy not written: %d\n", stored.statusCode);
        return p;
    }

    // The page of a library, as the application makes it (its own client when `client` is set).
    std::unique_ptr<PeerLibraryController> page(std::int64_t peerId, const QString& url,
                                                PeerCatalogueMemory* memory,
                                                ApiService* client = nullptr)
    {
        ApiService& api = client ? *client : *api_;
        auto* session = new PeerCatalogueSession(
            PeerCatalogueSession::Args{
                .peerId = peerId, .name = QStringLiteral("Library"), .url = url},
            PeerCatalogueSession::Deps{
                .api = api,
                .prefs = prefs_,
                .timers = TimerScheduler::system(),
                .offlineCaching = [this] { return settings_.peerOfflineCachingEnabled(); },
                .connectionKinds = []() -> QCoro::Task<QList<ConnectionKind>> {
                    co_return QList<ConnectionKind>{ConnectionKind::wifi};
                },
                .memory = memory,
            });
        return std::make_unique<PeerLibraryController>(
            PeerLibraryController::Deps{
                .api = api,
                .settings = settings_,
                .snackBars = snackBars_,
                .cities = CityRepository::shared(),
                .translate = [](const QString& key) { return key; },
            },
            session, PeerLibraryController::Args{});
    }

    ThemeProvider& settings() { return settings_; }
    ApiService& api() { return *api_; }

private:
    QTemporaryDir dir_;
    PreferenceStore prefs_;
    ThemeProvider settings_;
    SnackBarHost snackBars_;
    std::unique_ptr<ApiService> api_;
    HttpClient local_;
    std::map<int, Peers> others_;
};

std::unique_ptr<World> g_world;
World& world()
{
    if (!g_world)
        g_world = std::make_unique<World>();
    return *g_world;
}

// Opens `page` and waits for its first load; milliseconds to `count` rows.
double openToRows(PeerLibraryController& page, int count, double* stall = nullptr)
{
    bool loaded = false;
    QObject::connect(&page.session(), &PeerCatalogueSession::firstLoadFinished,
                     [&loaded] { loaded = true; });
    bench::StallMeter meter;
    QElapsedTimer clock;
    clock.start();
    page.open();
    if (!spinUntil([&] { return page.books()->count() >= count; }))
        return -1;
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    spinUntil([&] { return loaded && !page.session().isRefreshingInBackground(); });
    if (stall)
        *stall = std::max(*stall, meter.longestMs());
    return ms;
}

void BM_StoredCopy(benchmark::State& state)
{
    const int books = int(state.range(0));
    World::Peers& peers = world().peers(books);
    double total = 0, stall = 0;
    int count = 0;
    for (auto _ : state) {
        PeerCatalogueMemory memory;
        auto page = world().page(peers.away, peers.awayUrl, &memory);
        const double ms = openToRows(*page, books, &stall);
        if (ms < 0) {
            state.SkipWithError("the stored copy did not show");
            return;
        }
        total += ms;
        ++count;
    }
    state.counters["ms"] = total / count;
    state.counters["longestStallMs"] = stall;
    g_figures[books].storedMs = total / count;
    g_figures[books].storedStallMs = stall;
}

void BM_Revisit(benchmark::State& state)
{
    const int books = int(state.range(0));
    World::Peers& peers = world().peers(books);
    PeerCatalogueMemory memory;
    openToRows(*world().page(peers.away, peers.awayUrl, &memory), books);
    double total = 0;
    int count = 0;
    for (auto _ : state) {
        auto page = world().page(peers.away, peers.awayUrl, &memory);
        QElapsedTimer clock;
        clock.start();
        page->open();
        if (!spinUntil([&] { return page->books()->count() >= books; })) {
            state.SkipWithError("the revisit did not show");
            return;
        }
        total += double(clock.nsecsElapsed()) / 1e6;
        ++count;
        spinUntil([&] { return !page->session().isLoading(); });
    }
    state.counters["ms"] = total / count;
    g_figures[books].revisitMs = total / count;
}

void BM_LiveRest(benchmark::State& state)
{
    const int books = int(state.range(0));
    World::Peers& peers = world().peers(books);
    finish(world().settings().setPeerOfflineCachingEnabled(false));
    double total = 0, stall = 0;
    int count = 0;
    for (auto _ : state) {
        // A cold catalogue cache: the client of a new run.
        ApiService client(AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true);
        auto page = world().page(peers.reachable, peers.other->url(), nullptr, &client);
        bench::StallMeter meter;
        page->open();
        if (!spinUntil([&] { return page->books()->count() > 0; })) {
            state.SkipWithError("page 0 did not show");
            break;
        }
        QElapsedTimer clock;
        clock.start();
        if (!spinUntil([&] { return page->books()->count() >= books; }, 120000)) {
            state.SkipWithError("the rest did not arrive");
            break;
        }
        total += double(clock.nsecsElapsed()) / 1e6;
        stall = std::max(stall, meter.longestMs());
        ++count;
    }
    finish(world().settings().setPeerOfflineCachingEnabled(true));
    if (count == 0)
        return;
    state.counters["ms"] = total / count;
    state.counters["longestStallMs"] = stall;
    g_figures[books].liveRestMs = total / count;
    g_figures[books].liveStallMs = stall;
}

// Typed search: the order made for a new table, then keystrokes over it.
void BM_Search(benchmark::State& state)
{
    const int books = int(state.range(0));
    World::Peers& peers = world().peers(books);
    double sort = 0, keys = 0, keyMax = 0;
    int sorts = 0, strokes = 0;
    const QString word = QStringLiteral("volume 4217");
    for (auto _ : state) {
        PeerCatalogueMemory memory;
        auto page = world().page(peers.away, peers.awayUrl, &memory);
        openToRows(*page, books);
        PeerBookListModel& model = *page->books();
        bool searched = false;
        QObject::connect(&model, &PeerBookListModel::searched, [&searched] { searched = true; });
        QElapsedTimer clock;
        clock.start();
        model.search(QString());
        spinUntil([&] { return searched; });
        sort += double(clock.nsecsElapsed()) / 1e6;
        ++sorts;
        for (int n = 1; n <= word.size(); ++n) {
            clock.restart();
            model.search(word.left(n));
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            keys += ms;
            keyMax = std::max(keyMax, ms);
            ++strokes;
        }
    }
    state.counters["sortMs"] = sort / sorts;
    state.counters["keystrokeMs"] = keys / strokes;
    state.counters["keystrokeMaxMs"] = keyMax;
    g_figures[books].sortMs = sort / sorts;
    g_figures[books].keystrokeMs = keys / strokes;
    g_figures[books].keystrokeMaxMs = keyMax;
}

// Books as a library's catalogue sends them: ids from `from`, ISBNs, titles and authors.
ordered_json catalogueBooks(int from, int count)
{
    ordered_json list = ordered_json::array();
    for (int i = from; i < from + count; ++i) {
        const std::string n = std::to_string(i);
        list.push_back({{"id", i + 1},
                        {"title", "The collected adventures, volume " + n},
                        {"author", "Author Number " + std::to_string(i % 5000)},
                        {"isbn", "978" + std::string(10 - n.size(), '0') + n},
                        {"publisher", "Publisher " + std::to_string(i % 300)},
                        {"owned", true},
                        {"added_at", "2025-03-01T10:00:00Z"}});
    }
    return list;
}

void BM_HubMerge(benchmark::State& state)
{
    const int books = int(state.range(0));
    const PeerBookChunk table = PeerBookChunk::fromJson(catalogueBooks(0, books));
    std::vector<protocol::CoreCatalogEntry> entries;
    entries.reserve(std::size_t(books));
    for (int i = 0; i < books; ++i) {
        const std::string n = std::to_string(i);
        const std::string title = i % 10 ? "The collected adventures, volume " + n
                                         : "The collected adventures (new edition), " + n;
        entries.push_back({"978" + std::string(10 - n.size(), '0') + n, title,
                           "Author Number " + std::to_string(i % 5000), std::nullopt,
                           std::nullopt});
    }
    double total = 0;
    int count = 0;
    std::size_t merged = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const auto result = mergeHubCatalog(table, entries);
        total += double(clock.nsecsElapsed()) / 1e6;
        merged = result ? result->size() : 0;
        ++count;
    }
    state.counters["ms"] = total / count;
    state.counters["books"] = double(merged);
    g_figures[books].mergeMs = total / count;
}

// Relay pages of 50 books, decoded beforehand as the session does off the event loop, appended to
// the table and the shown rows.
void BM_RelayPages(benchmark::State& state)
{
    constexpr int kPages = 2000;
    constexpr int kPerPage = 50;
    std::vector<ordered_json> pages;
    pages.reserve(kPages);
    for (int p = 0; p < kPages; ++p)
        pages.push_back(catalogueBooks(p * kPerPage, kPerPage));
    double total = 0, first = 0, last = 0, bytes = 0;
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<PeerBookChunk> chunks;
        chunks.reserve(kPages);
        for (const ordered_json& page : pages)
            chunks.push_back(PeerBookChunk::fromJson(page));
        PeerBookTable table;
        PeerBorrowState borrow;
        PeerBookListModel model(table, borrow, [] { return QDateTime::currentDateTimeUtc(); });
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer lap;
        lap.start();
        for (int p = 0; p < kPages; ++p) {
            const std::size_t at = table.size();
            table.append(std::move(chunks[std::size_t(p)]));
            model.tableAppended(at, QString());
            if (p == 199)
                first += double(lap.nsecsElapsed()) / 1e6;
            if (p == kPages - 201)
                lap.restart();
        }
        last += double(lap.nsecsElapsed()) / 1e6;
        total += double(clock.nsecsElapsed()) / 1e6;
        bytes = double(table.bytesBeyondTexts() + model.memoryBytes()) / double(table.size());
        ++count;
    }
    state.counters["ms"] = total / count;
    state.counters["first200Ms"] = first / count;
    state.counters["last200Ms"] = last / count;
    g_relay = {total / count, first / count, last / count, bytes};
}

// What the page holds per book beside the texts, over the stored copy.
void BM_ModelBytes(benchmark::State& state)
{
    const int books = int(state.range(0));
    World::Peers& peers = world().peers(books);
    double bytes = 0;
    for (auto _ : state) {
        PeerCatalogueMemory memory;
        auto page = world().page(peers.away, peers.awayUrl, &memory);
        openToRows(*page, books);
        const PeerBookTable& table = page->session().books();
        bytes =
            double(table.bytesBeyondTexts() + page->books()->memoryBytes()) / double(table.size());
    }
    state.counters["bytesPerBook"] = bytes;
    g_figures[books].bytesPerBook = bytes;
}

// The stored copy's steps one after the other: the core's answer, then the books read.
void BM_StoredCopyParts(benchmark::State& state)
{
    const int books = int(state.range(0));
    World::Peers& peers = world().peers(books);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const ApiResponse answer = runToEnd(world().api().getCachedPeerBooks(peers.awayUrl));
        state.counters["answerMs"] = double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        const auto list = PeerCatalogCache::booksOf(answer);
        state.counters["listMs"] = double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        const PeerBookChunk chunk = PeerBookChunk::fromList(*list);
        state.counters["chunkMs"] = double(clock.nsecsElapsed()) / 1e6;
        state.counters["books"] = double(chunk.size());
    }
}

// The longest pause of an idle event loop over 1.5 s, on this machine as loaded now: the floor
// under the stall figures (a busy machine may not run the loop's thread at once).
void BM_IdleStall(benchmark::State& state)
{
    double stall = 0;
    for (auto _ : state) {
        bench::StallMeter meter;
        QElapsedTimer spent;
        spent.start();
        while (spent.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            5);
        stall = std::max(stall, meter.longestMs());
    }
    state.counters["longestStallMs"] = stall;
    g_idleStallMs = stall;
}

BENCHMARK(BM_IdleStall)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StoredCopyParts)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StoredCopy)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Revisit)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LiveRest)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Search)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HubMerge)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RelayPages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ModelBytes)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The figures against the targets.
void printSummary()
{
    std::printf("\nidle event loop's longest pause %.1f ms (the floor of the stalls)\n",
                g_idleStallMs);
    if (g_relay.ms > 0)
        std::printf("\nrelay 2,000 pages of 50: %.0f ms (target 1000), first 200 pages %.1f ms, "
                    "last 200 %.1f ms; %.0f bytes per book beside the texts (target 100)\n",
                    g_relay.ms, g_relay.firstMs, g_relay.lastMs, g_relay.bytesPerBook);
    for (const auto& [books, f] : g_figures) {
        std::printf("%d books: stored copy to rows %.0f ms (target 1500 at 100k), longest stall "
                    "%.1f ms (target 16); revisit %.1f ms (target 100); rest after page 0 %.0f ms "
                    "(target 2000), stall %.1f ms; sort switch %.1f ms (target 80); keystroke "
                    "%.2f ms, at most %.2f ms (target 16); hub merge %.1f ms (target 150); "
                    "%.0f bytes per book\n",
                    books, f.storedMs, f.storedStallMs, f.revisitMs, f.liveRestMs, f.liveStallMs,
                    f.sortMs, f.keystrokeMs, f.keystrokeMaxMs, f.mergeMs, f.bytesPerBook);
    }
    g_world.reset();
}

} // namespace

int main(int argc, char** argv)
{
    return runQuickBenchmarks(
        argc, argv, [] { native::NativeLib::instance().init(); }, printSummary);
}
