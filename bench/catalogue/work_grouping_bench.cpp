// links: vellumora_ui
// Grouping the online search's results into works, as the search screen does on the interface
// thread when a search returns: 50, 200 and 1,000 results from several catalogues, with the
// repeats, variant titles and both author spellings real answers carry.
#include "ui/catalogue/search/external_search_grouping.h"

#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <random>

using namespace vellumora;

namespace {

QVariantList results(int count)
{
    static const char* const words[] = {"salt",    "roads", "harbour", "lantern",
                                        "evening", "tide",  "glass",   "orchard",
                                        "winter",  "crown", "river",   "ashes"};
    static const char* const sources[] = {"Inventaire", "OpenLibrary", "BNF", "Google"};
    static const char* const languages[] = {"fr", "eng", "en", "de", "", "French"};
    std::mt19937 random(7);
    QVariantList items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        // About four records per book: one per catalogue, some with the author the other way round.
        const int book = i / 4;
        const QString title = QString::fromLatin1(words[book % 12]) + u' ' +
                              QString::fromLatin1(words[(book / 12) % 12]) +
                              (i % 7 == 0 ? QStringLiteral(": A Novel") : QString());
        const QString first = QStringLiteral("Mara%1").arg(book % 40);
        const QString last = QStringLiteral("Quill%1").arg(book % 40);
        QVariantMap item{
            {"title", title},
            {"author", i % 3 == 0 ? last + QStringLiteral(", ") + first : first + u' ' + last},
            {"isbn",
             QStringLiteral("97800000%1").arg(book * 3 + int(random() % 3), 5, 10, QChar('0'))},
            {"publisher", i % 11 == 0 ? QStringLiteral("Independently published")
                                      : QStringLiteral("Harbour Press")},
            {"language", QString::fromLatin1(languages[random() % 6])},
            {"source", QString::fromLatin1(sources[i % 4])},
            {"relevance_score", double(random() % 1000) / 10.0},
        };
        if (i % 2 == 0)
            item.insert("cover_url", QStringLiteral("https://covers.example/%1.jpg").arg(book));
        if (i % 5 != 0)
            item.insert("publication_year", 1950 + int(random() % 70));
        items.append(item);
    }
    return items;
}

void BM_GroupResultsByWork(benchmark::State& state)
{
    // The grouping logs the first works it sorts; the measure is of the grouping alone.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QVariantList items = results(int(state.range(0)));
    const QStringList languages{"fr", "en"};
    for (auto _ : state) {
        auto works = external_search::groupResultsByWork(items, languages);
        benchmark::DoNotOptimize(works);
    }
    state.counters["works"] = double(
        external_search::groupResultsByWork(items, languages).value_or(QVariantList{}).size());
}

} // namespace

BENCHMARK(BM_GroupResultsByWork)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
