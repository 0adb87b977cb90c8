// links: vellumora_data
// City data of a large country: parsing a 40,000-row city file (what the worker thread does once
// per country), and one search per keystroke over the parsed list (what the picker does after
// each pause in typing), from the first letter to a long, accented query.

#include "fixtures/qt_bench_main.h"
#include "fixtures/run_to_end.h"
#include "services/hub/city_file.h"
#include "services/hub/city_repository.h"
#include "services/hub/hub_city_data_source.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <random>

using namespace vellumora;

namespace {

constexpr int kRows = 40'000;

// Long rows with accented names made of common French place-name parts, in the hub's format.
QByteArray cityFile()
{
    static const char* kFirst[] = {"Saint-",      "Sainte-",    "Le ", "La ", "Les ", "Châtillon-",
                                   "Villeneuve-", "Montreuil-", "",    "",    "",     ""};
    static const char* kStem[] = {"Étienne",  "Évreux",  "Mâcon",  "Sèvres", "Nîmes",
                                  "Besançon", "Orléans", "Pré",    "Champs", "Rivière",
                                  "Forêt",    "Château", "Moulin", "Pont",   "Bourg",
                                  "Val",      "Mont",    "Bois",   "Lac"};
    static const char* kLast[] = {"",           "",        "",        "-sur-Loire", "-en-Bresse",
                                  "-lès-Bains", "-d'Azur", "-du-Lac", "-la-Forêt",  "-le-Château"};
    std::mt19937 random(42);
    QByteArray json = "[";
    for (int i = 0; i < kRows; ++i) {
        if (i)
            json += ",\n";
        const QByteArray name =
            QByteArray(kFirst[random() % std::size(kFirst)]) + kStem[random() % std::size(kStem)] +
            kLast[random() % std::size(kLast)] + " " + QByteArray::number(i % 97);
        json += "[" + QByteArray::number(3000000 + i) + ",\"" + name +
                "\",\"84\",\"Auvergne-Rhône-Alpes\",\"" + QByteArray::number(i % 95) +
                "\",\"Département " + QByteArray::number(i % 95) + "\",45.75,4.85]";
    }
    json += "]";
    return json;
}

const QByteArray& sharedFile()
{
    static const QByteArray file = cityFile();
    return file;
}

void BM_ParseCityFile(benchmark::State& state)
{
    const QByteArray& json = sharedFile();
    for (auto _ : state) {
        auto cities = parseCityFile("FR", json);
        benchmark::DoNotOptimize(cities.data());
    }
    state.counters["rows"] = kRows;
    state.counters["bytes"] = static_cast<double>(json.size());
}
BENCHMARK(BM_ParseCityFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// One search per keystroke of "Saint-Étienne" typed letter by letter, over a list in memory.
void BM_SearchPerKeystroke(benchmark::State& state)
{
    QTemporaryDir cache;
    QFile file(cache.filePath("FR.json"));
    file.open(QIODevice::WriteOnly);
    file.write(sharedFile());
    file.close();
    CityRepository repository(std::make_shared<HubCityDataSource>([] { return QString(); }),
                              [&] { return cache.path(); });
    runToEnd(repository.ensureDownloaded("FR"));
    const QString typed = QStringLiteral("Saint-Étienne");
    std::int64_t searches = 0;
    for (auto _ : state) {
        for (qsizetype n = 1; n <= typed.size(); ++n) {
            auto found = runToEnd(repository.search(typed.left(n), "FR"));
            benchmark::DoNotOptimize(found.data());
            ++searches;
        }
        // And a query matching only inside names, which walks the whole list.
        auto inside = runToEnd(repository.search("zzz", "FR"));
        benchmark::DoNotOptimize(inside.data());
        ++searches;
    }
    state.counters["per_search_ms"] =
        benchmark::Counter(static_cast<double>(searches) / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SearchPerKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
