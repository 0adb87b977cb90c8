// links: vellumora_hub_service
// Directory pages of 20 from the hub over loopback HTTP, with 10k registered libraries: the
// discover view's requests (text search with a country filter, paging through the result, the
// same-city strip, the unfiltered first page). Each request's latency is kept; the counters give
// the median and the 95th percentile per page in milliseconds.

#include "hub/hub_server.h"
#include "hub/security/credentials.h"

#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>

using namespace vellumora::hub;

namespace {

constexpr int kLibraries = 10'000;

// One hub with 10k libraries, built once for every benchmark of this program.
struct Directory
{
    std::filesystem::path dir;
    std::unique_ptr<HubServer> server;

    Directory()
    {
        dir = std::filesystem::temp_directory_path() /
              ("vellumora-hub-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        HubServerOptions options;
        options.databasePath = (dir / "hub.db").string();
        server = std::make_unique<HubServer>(std::move(options));
        fill();
        server->bind("127.0.0.1", 0);
        server->start();
    }
    ~Directory()
    {
        server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // Realistic names in several languages, 30 countries with France, Germany and the USA the
    // most common, a few hundred cities, one library in ten unlisted.
    void fill()
    {
        static const char* kKinds[] = {
            "Bibliothèque", "Librairie", "Médiathèque",  "Bouquinerie",  "Biblioteca",
            "Bücherstube",  "Book Nook", "Reading Room", "Leihbücherei", "Cabinet de lecture"};
        static const char* kPlaces[] = {"du Moulin", "des Arts", "Saint-Michel", "Centrale",
                                        "du Port",   "Lumière",  "am Markt",     "del Sole",
                                        "Riverside", "Old Town", "des Tilleuls", "Nord"};
        static const char* kCountries[] = {"FR", "FR", "FR", "DE", "DE", "US", "US", "IT",
                                           "ES", "BE", "CH", "CA", "GB", "NL", "PT", "BR",
                                           "TR", "BG", "AT", "PL", "SE", "NO", "DK", "FI",
                                           "IE", "MX", "AR", "JP", "AU", "NZ"};
        std::mt19937 random(42);
        auto& context = server->context();
        const auto lock = context.database.lock();
        SQLite::Transaction transaction(context.database.db());
        const auto now = context.nowText();
        for (int i = 0; i < kLibraries; ++i) {
            NodeFields f;
            f.nodeId = "bench-node-" + std::to_string(i);
            f.displayName = std::string(kKinds[random() % std::size(kKinds)]) + " " +
                            kPlaces[random() % std::size(kPlaces)] + " " + std::to_string(i);
            f.description = "Livres d'occasion, romans, poésie et bandes dessinées " +
                            std::to_string(random() % 1000);
            f.bookCount = static_cast<std::int64_t>(random() % 5000);
            f.isListed = random() % 10 != 0;
            f.acceptFrom = "everyone";
            f.allowBorrowing = random() % 2 == 0;
            f.locationCountry = kCountries[random() % std::size(kCountries)];
            f.locationCityId = 1000 + static_cast<std::int64_t>(random() % 400);
            f.x25519PublicKey = "x25519-" + std::to_string(i);
            f.appVersion = "1.0.0";
            f.avatarConfig = R"({"style":"adventurer","seed":")" + std::to_string(i) + "\"}";
            const Secret token = newWriteToken();
            const Secret code = newRecoveryCode();
            context.nodes.insert(f, writeTokenDigest(token.reveal()),
                                 recoveryCodeDigest(f.nodeId, code.reveal()), now);
        }
        transaction.commit();
    }
};

Directory& directory()
{
    static Directory instance;
    return instance;
}

void reportLatencies(benchmark::State& state, std::vector<double>& millis, std::size_t rows)
{
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["p95_ms"] = millis[millis.size() * 95 / 100];
    state.counters["rows_last_page"] = static_cast<double>(rows);
}

// Requests the pages in turn (the first, then the following ones until a short page, then again
// from the first), each a separate request on one keep-alive connection.
void runPages(benchmark::State& state, const std::string& query)
{
    auto& hub = directory();
    httplib::Client client("127.0.0.1", hub.server->port());
    client.set_keep_alive(true);
    std::vector<double> millis;
    std::size_t rows = 0;
    int offset = 0;
    for (auto _ : state) {
        const auto path = "/api/directory/nodes?limit=20&offset=" + std::to_string(offset) + query;
        const auto start = std::chrono::steady_clock::now();
        const auto result = client.Get(path);
        millis.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (!result || result->status != 200) {
            state.SkipWithError("directory request failed");
            return;
        }
        rows = 0;
        for (auto at = result->body.find("\"node_id\""); at != std::string::npos;
             at = result->body.find("\"node_id\"", at + 1))
            ++rows;
        offset = rows == 20 ? offset + 20 : 0;
        benchmark::DoNotOptimize(result->body.data());
    }
    reportLatencies(state, millis, rows);
}

void BM_SearchWithCountry(benchmark::State& state)
{
    runPages(state, "&country=FR&q=biblio");
}

void BM_SearchWithCountryTwoWords(benchmark::State& state)
{
    runPages(state, "&country=DE&q=bucherstube%20markt");
}

void BM_SameCityStrip(benchmark::State& state)
{
    runPages(state, "&city_id=1042");
}

void BM_AllListed(benchmark::State& state)
{
    runPages(state, "");
}

} // namespace

BENCHMARK(BM_SearchWithCountry)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(BM_SearchWithCountryTwoWords)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(BM_SameCityStrip)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(BM_AllListed)->Unit(benchmark::kMillisecond)->Iterations(500);

BENCHMARK_MAIN();
