// links: native_lib_app_obj vellumora_hub_service vellumora_core_harness
// Directory pages through the core: hubDirectoryList dispatched through the C exports, answered by
// the core's worker pool from a real hub on loopback that holds 10k libraries, and decoded into
// CoreHubProfile records as the application does. Pages of 20 are requested in turn (from the
// first to the short last one, then again), as the discover view pages; the counters give the
// median and the 95th percentile per page in milliseconds. Last, the catalogue push of a library
// of 100k books to the same hub (hubDirectorySyncCatalog: read from the store, sent, stored).

#include "core/core_context.h"
#include "fixtures/catalogue_fill.h"
#include "hub/hub_server.h"
#include "hub/security/credentials.h"
#include "protocol/calls/hub_calls.h"
#include "protocol/calls/system_calls.h"
#include "support/core_harness.h"

#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>

using namespace vellumora;

namespace {

constexpr int kLibraries = 10'000;

// One call through the C exports as the application makes it (the core tests' harness), its
// reply decoded.
template <class C, class... A> typename C::result_type call(A&&... args)
{
    static testing::CoreHarness harness;
    return harness.call<C>(std::forward<A>(args)...);
}

// A hub with 10k libraries (one in eight unlisted, 24 countries, 300 cities) and a core pointed
// at it, built once for every benchmark of this program.
struct Setup
{
    std::filesystem::path dir;
    std::unique_ptr<hub::HubServer> server;

    Setup()
    {
        dir = std::filesystem::temp_directory_path() /
              ("vellumora-hub-core-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        hub::HubServerOptions options;
        options.databasePath = (dir / "hub.db").string();
        server = std::make_unique<hub::HubServer>(std::move(options));
        fill();
        server->bind("127.0.0.1", 0);
        server->start();

        call<protocol::InitBackend>((dir / "vellumora.db").string());
        call<protocol::SetHubUrlFfi>("http://127.0.0.1:" + std::to_string(server->port()));
    }
    ~Setup()
    {
        server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    void fill()
    {
        static const char* kWords[] = {"Bibliothèque", "Librairie", "Bücherei", "Biblioteca",
                                       "Médiathèque",  "Bookshop",  "Lesesaal", "Libreria"};
        static const char* kTowns[] = {"Lyon",    "Nantes", "Köln",  "Bremen", "Porto",
                                       "Sevilla", "Gent",   "Turin", "Leeds",  "Québec"};
        static const char* kCountries[] = {"FR", "FR", "FR", "FR", "DE", "DE", "DE", "US",
                                           "US", "IT", "ES", "BE", "CH", "CA", "GB", "NL",
                                           "PT", "BR", "AT", "PL", "SE", "DK", "IE", "JP"};
        std::mt19937 random(7);
        auto& context = server->context();
        const auto lock = context.database.lock();
        SQLite::Transaction transaction(context.database.db());
        const auto now = context.nowText();
        for (int i = 0; i < kLibraries; ++i) {
            hub::NodeFields node;
            node.nodeId = "node-" + std::to_string(i);
            node.displayName = std::string(kWords[random() % std::size(kWords)]) + " de " +
                               kTowns[random() % std::size(kTowns)] + " n°" + std::to_string(i);
            node.description = "Romans, essais et albums, " + std::to_string(random() % 900) +
                               " titres prêtés chaque année";
            node.bookCount = static_cast<std::int64_t>(random() % 8000);
            node.isListed = random() % 8 != 0;
            node.acceptFrom = "everyone";
            node.requiresApproval = random() % 3 == 0;
            node.allowBorrowing = random() % 2 == 0;
            node.locationCountry = kCountries[random() % std::size(kCountries)];
            node.locationCityId = 5000 + static_cast<std::int64_t>(random() % 300);
            node.x25519PublicKey = std::string(64, 'a');
            node.appVersion = "1.0.0";
            node.avatarConfig = R"({"style":"lorelei","seed":")" + node.nodeId + "\"}";
            const hub::Secret token = hub::newWriteToken();
            const hub::Secret code = hub::newRecoveryCode();
            context.nodes.insert(node, hub::writeTokenDigest(token.reveal()),
                                 hub::recoveryCodeDigest(node.nodeId, code.reveal()), now);
        }
        transaction.commit();
    }
};

Setup& setup()
{
    static Setup instance;
    return instance;
}

void pages(benchmark::State& state, const std::optional<std::string>& country,
           const std::optional<std::string>& search, const std::optional<std::int64_t>& cityId,
           std::int64_t limit)
{
    setup();
    std::vector<double> millis;
    std::int64_t offset = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto page = call<protocol::HubDirectoryList>(limit, offset, country, search, cityId);
        millis.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        rows = page.size();
        offset = static_cast<std::int64_t>(rows) == limit ? offset + limit : 0;
        benchmark::DoNotOptimize(page.data());
    }
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["p95_ms"] = millis[millis.size() * 95 / 100];
    state.counters["rows_last_page"] = static_cast<double>(rows);
}

void SearchWithCountryThroughTheCore(benchmark::State& state)
{
    pages(state, std::string("FR"), std::string("bibliothèque"), std::nullopt, 20);
}

void TwoWordSearchWithCountryThroughTheCore(benchmark::State& state)
{
    pages(state, std::string("DE"), std::string("bücherei köln"), std::nullopt, 20);
}

void AllListedThroughTheCore(benchmark::State& state)
{
    pages(state, std::nullopt, std::nullopt, std::nullopt, 20);
}

void SameCityStripThroughTheCore(benchmark::State& state)
{
    pages(state, std::nullopt, std::nullopt, std::int64_t{5042}, 11);
}

// Runs last: it moves the core to a library of its own.
void CataloguePushOf100kBooks(benchmark::State& state)
{
    constexpr int kBooks = 100'000;
    Setup& shared = setup();
    const auto file = shared.dir / "catalogue-push.db";
    bench::fillCatalogue(file, kBooks);
    call<protocol::InitBackend>(file.string());
    protocol::CoreRegisterParams params{};
    params.nodeId = "catalogue-push-library";
    params.displayName = "Catalogue push";
    params.bookCount = kBooks;
    params.acceptFrom = "everyone";
    call<protocol::HubDirectoryRegister>(params);
    std::int32_t pushed = 0;
    for (auto _ : state)
        pushed = call<protocol::HubDirectorySyncCatalog>();
    state.counters["isbns"] = pushed;
}

} // namespace

BENCHMARK(SearchWithCountryThroughTheCore)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(TwoWordSearchWithCountryThroughTheCore)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(AllListedThroughTheCore)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(SameCityStripThroughTheCore)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(CataloguePushOf100kBooks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
