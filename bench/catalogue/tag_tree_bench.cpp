// links: vellumora_ui
// The shelf trees at 1,000 and 5,000 shelves: the manager's expanded tree with the counts of
// everything below each shelf, the picker's tree, its search filter, and the counts alone.
#include "models/books/tag.h"
#include "ui/shelves/shelf_tree_rows_model.h"
#include "ui/shelves/tag_tree_model.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace vellumora;

namespace {

// A tenth of the shelves at the root, the others under an earlier shelf (so up to a dozen
// levels deep), named from a few words so that searches match a share of them.
QList<Tag> library(int count)
{
    static const char* const words[] = {"Fiction", "History",  "Garden",  "Poetry", "Travel",
                                        "Science", "Children", "Cooking", "Art",    "Crime"};
    std::mt19937 random(11);
    QList<Tag> tags;
    tags.reserve(count);
    for (int i = 0; i < count; ++i) {
        std::optional<std::int64_t> parent;
        if (i >= count / 10)
            parent = std::int64_t(random() % i) + 1;
        tags.append(Tag({std::int64_t(i) + 1,
                         QStringLiteral("%1 %2").arg(QLatin1String(words[random() % 10])).arg(i),
                         parent,
                         QString(),
                         std::int64_t(random() % 40),
                         {}}));
    }
    return tags;
}

void BM_ManagerTreeBuild(benchmark::State& state)
{
    const QList<Tag> tags = library(int(state.range(0)));
    for (auto _ : state) {
        auto rows = ShelfTreeRowsModel::build(tags);
        benchmark::DoNotOptimize(rows);
    }
}

void BM_PickerTreeBuild(benchmark::State& state)
{
    const QList<Tag> tags = library(int(state.range(0)));
    for (auto _ : state) {
        TagTreeModel model;
        model.setTags(tags);
        benchmark::DoNotOptimize(model.rowCount());
    }
}

void BM_PickerSearchFilter(benchmark::State& state)
{
    const QList<Tag> tags = library(int(state.range(0)));
    TagTreeModel model;
    model.setTags(tags);
    // Each pass filters with a text other than the last, as a search typed key by key does.
    const QString queries[] = {QStringLiteral("gar"), QStringLiteral("garden 1")};
    int pass = 0;
    for (auto _ : state) {
        model.setSearchQuery(queries[pass++ % 2]);
        benchmark::DoNotOptimize(model.rowCount());
    }
    model.setSearchQuery(queries[0]);
    state.counters["rows_shown"] = model.rowCount();
}

void BM_AggregatedCounts(benchmark::State& state)
{
    const QList<Tag> tags = library(int(state.range(0)));
    for (auto _ : state) {
        auto sums = ShelfTreeRowsModel::aggregatedCounts(tags);
        benchmark::DoNotOptimize(sums);
    }
}

} // namespace

BENCHMARK(BM_ManagerTreeBuild)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickerTreeBuild)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickerSearchFilter)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AggregatedCounts)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
