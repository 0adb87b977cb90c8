// links: vellumora_ui native_lib_app_obj
// The curated lists page at 100k books: reading and parsing the shipped index and one category's
// lists (target at most 30 ms), the owned counts of 40 lists of 200 books through the core's
// many-ISBN call in both client modes (target at most 20 ms; the whole-catalogue read that the
// counts would otherwise need is measured beside it), and the split by language with the cards of
// those 40 lists (target at most 2 ms).
//
// The catalogue is written straight into the library file by this program; the core that serves
// it is the one the application loads (VELLUMORA_CORE_DIR names its folder).

#include "fixtures/open_library.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "services/app_assets.h"
#include "services/import_export/curated_lists_service.h"
#include "services/translation_service.h"
#include "ui/collections/import/import_curated_list_controller.h"
#include "ui/elements/sheets/snack_bar_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace vellumora;

namespace {

constexpr int kBooks = 100'000;
constexpr int kLists = 40;
constexpr int kListBooks = 200;

// The ISBN key of the catalogue's book `n` (see catalogue_fill.h); past the catalogue's end, keys
// no book has.
QString benchIsbn(int n)
{
    const QString digits = QString::number(n);
    return QStringLiteral("978") + QString(10 - digits.size(), QLatin1Char('0')) + digits;
}

// 40 lists of 200 books in one category, half of each list in the catalogue, a third of the
// lists in French.
QString writeBenchLists(const QTemporaryDir& root)
{
    QDir(root.path()).mkpath(QStringLiteral("awards"));
    QString index =
        QStringLiteral("categories:\n  - id: bench\n    title: {en: Bench}\n    lists:\n");
    for (int l = 0; l < kLists; ++l) {
        const QString id = QStringLiteral("list_%1").arg(l);
        index += QStringLiteral("      - ") + id + QLatin1Char('\n');
        QString text = QStringLiteral("id: %1\ntitle: {en: List %2, fr: Liste %2}\n"
                                      "description: {en: Two hundred books}\n"
                                      "content_languages: [%3]\ntags: [a, b, c, d, e]\nbooks:\n")
                           .arg(id)
                           .arg(l)
                           .arg(l % 3 == 0 ? QStringLiteral("fr") : QStringLiteral("en"));
        for (int b = 0; b < kListBooks; ++b) {
            const int n =
                b % 2 ? 1 + (l * kListBooks + b) % kBooks : kBooks + 1 + l * kListBooks + b;
            text += QStringLiteral("  - isbn: \"%1\"\n    note: \"Book %2 - Author %3\"\n")
                        .arg(benchIsbn(n))
                        .arg(b)
                        .arg(l);
        }
        QFile file(root.filePath(QStringLiteral("awards/") + id + QStringLiteral(".yml")));
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
    }
    QFile file(root.filePath(QStringLiteral("index.yml")));
    file.open(QIODevice::WriteOnly);
    file.write(index.toUtf8());
    return root.path();
}

void shippedCategory(benchmark::State& state)
{
    ensureAppAssets();
    for (auto _ : state) {
        CuratedListsService service(QStringLiteral(":/assets/curated_lists"));
        const QList<CuratedCategory> categories = runToEnd(service.loadCategories());
        const QList<CuratedList> lists = runToEnd(service.loadListsForCategory(categories[1]));
        benchmark::DoNotOptimize(lists.size());
    }
}

QStringList benchKeys()
{
    QStringList keys;
    for (int l = 0; l < kLists; ++l)
        for (int b = 0; b < kListBooks; ++b)
            keys.append(benchIsbn(b % 2 ? 1 + (l * kListBooks + b) % kBooks
                                        : kBooks + 1 + l * kListBooks + b));
    return keys;
}

void ownedCounts(benchmark::State& state, bool bridge)
{
    bench::Library& library = bench::openLibrary(kBooks, "vellumora-curated-lists-bench");
    ApiService& api = bridge ? *library.bridge : *library.http;
    const QStringList keys = benchKeys();
    for (auto _ : state) {
        const QSet<QString> held = runToEnd(api.findCataloguedIsbns(keys));
        if (held.size() != kLists * kListBooks / 2)
            state.SkipWithError("the catalogue should hold half of the keys");
    }
}

void wholeCatalogue(benchmark::State& state, bool bridge)
{
    bench::Library& library = bench::openLibrary(kBooks, "vellumora-curated-lists-bench");
    BookRepositoryImpl books(bridge ? *library.bridge : *library.http);
    for (auto _ : state)
        benchmark::DoNotOptimize(runToEnd(books.getBooks()).size());
}

void cards(benchmark::State& state)
{
    bench::Library& library = bench::openLibrary(kBooks, "vellumora-curated-lists-bench");
    QTemporaryDir root;
    CuratedListsService lists(writeBenchLists(root));
    SnackBarHost snacks;
    ImportCuratedListController page({
        *library.bridge,
        snacks,
        lists,
        [](const QString& key, const TranslationParams&) { return key; },
        [] { return QStringLiteral("fr"); },
        [] { return QSet<QString>{QStringLiteral("fr")}; },
        [] {},
        [](QVariant) {},
        [](const QString&) {},
    });
    page.start();
    while (page.loading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    for (auto _ : state) {
        const QVariantList mine = page.yourLists();
        const QVariantList others = page.otherLists();
        if (mine.size() + others.size() != kLists)
            state.SkipWithError("lists missing");
    }
}

} // namespace

int main(int argc, char** argv)
{
    return bench::runCoreBenchmarks(argc, argv, [] {
        benchmark::RegisterBenchmark("ShippedIndexAndCategory", shippedCategory)
            ->Unit(benchmark::kMillisecond);
        for (const bool bridge : {true, false}) {
            benchmark::RegisterBenchmark(bridge ? "OwnedCounts40x200BridgeMode"
                                                : "OwnedCounts40x200HttpMode",
                                         ownedCounts, bridge)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(bridge ? "WholeCatalogueReadBridgeMode"
                                                : "WholeCatalogueReadHttpMode",
                                         wholeCatalogue, bridge)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(3);
        }
        benchmark::RegisterBenchmark("PartitionAndCards40Lists", cards)
            ->Unit(benchmark::kMillisecond);
    });
}
