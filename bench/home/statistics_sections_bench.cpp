// links: vellumora_ui vellumora_uiplugin native_lib_app_obj Qt6::Quick
// The figures of the statistics' catalogue and reading sections on made-up libraries of 10k and
// 100k books (spread statuses, authors, years, ratings, reading dates and page counts, 300 shelves,
// 1,000 collections): each section's figures, the streak, the date-dependent figures taken again
// (what midnight does), and the dashboard's tab in a window (software rendering, offscreen): its
// first frame once the figures arrive, the frame that shows every section with the three charts,
// and a chart update when a reload brings new ones. Each figure is the median of its runs; a
// summary against the targets is printed at the end.
//
// The tab's controller runs over the core of this build on an empty library (VELLUMORA_CORE_DIR
// names its folder); the figures it shows are handed to it.

#include "fixtures/quick_bench_main.h"
#include "home/statistics_world.h"

#include "models/book_list/book_list_builder.h"
#include "platform/secure_store/in_memory_secure_store.h"
#include "providers/statistics/catalogue_figures.h"
#include "providers/statistics/reading_figures.h"
#include "src/native/native_lib.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;

namespace {

struct SectionFigures
{
    double statuses = 0, authors = 0, decades = 0, shelves = 0, collections = 0, reading = 0;
    double streak = 0, rollover = 0, snapshot = 0, firstFrame = 0, allBuilt = 0, update = 0;
};
std::map<int, SectionFigures> g_sections;

// A library as one load would collect it, the same for every run of a size. Its books are made
// as the application's decoders make a long list (BookListBuilder: records in blocks, repeated
// texts shared), so that the figures read memory laid out as the application's lists are.
StatisticsData madeUpLibrary(int count)
{
    static const char* const statuses[] = {"read",      "reading",  "to_read", "wanting",
                                           "abandoned", "borrowed", "lent",    "owned"};
    std::mt19937 random(20'240'601u + unsigned(count));
    const QDateTime now = QDateTime::currentDateTime();
    StatisticsData data;
    data.books.reserve(count);
    BookListBuilder list;
    using Shared = BookListBuilder::Shared;
    for (int i = 0; i < count; ++i) {
        const std::string title = "Book " + std::to_string(i + 1);
        const std::string author =
            "Author " + std::to_string(random() % unsigned(std::max(1, count / 5)));
        BookListBuilder::Draft d;
        d.id = i + 1;
        d.title = title;
        d.author = list.text(Shared::Author, author);
        if (random() % 10 != 0)
            d.readingStatus = list.text(Shared::Status, statuses[random() % 8]);
        d.publicationYear = 1750 + int(random() % 276);
        if (random() % 3 != 0)
            d.userRating = 1 + int(random() % 10);
        d.pageCount = 80 + int(random() % 900);
        if (random() % 2 == 0) {
            const QDateTime started = now.addSecs(-qint64(random() % (3 * 365 * 24)) * 3600);
            d.startedReadingAt = started;
            if (random() % 4 != 0)
                d.finishedReadingAt = started.addSecs(qint64(random() % (60 * 24)) * 3600);
        }
        data.books.append(list.add(std::move(d)));
    }
    for (int i = 0; i < 300; ++i) {
        Tag::Fields f;
        f.id = i + 1;
        f.name = QStringLiteral("Shelf %1").arg(i + 1);
        f.count = int(random() % (count / 50 + 1));
        data.tags.append(Tag(std::move(f)));
    }
    for (int i = 0; i < 1000; ++i) {
        Collection::Fields f;
        f.id = QString::number(i + 1);
        f.name = QStringLiteral("Collection %1").arg(i + 1);
        f.totalBooks = int(random() % 60);
        f.ownedBooks = f.totalBooks == 0 ? 0 : int(random() % (f.totalBooks + 5));
        data.collections.append(Collection(std::move(f)));
    }
    data.collectionMembers.emplace();
    return data;
}

const StatisticsData& library(int count)
{
    static std::map<int, StatisticsData> made;
    auto found = made.find(count);
    if (found == made.end())
        found = made.emplace(count, madeUpLibrary(count)).first;
    return found->second;
}

// The middle of the samples: one run slowed by a neighbour on the shared machine does not move it.
double medianMs(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const std::size_t half = samples.size() / 2;
    return samples.size() % 2 ? samples[half] : (samples[half - 1] + samples[half]) / 2;
}

// Median milliseconds of `work` over the run's iterations.
void timed(benchmark::State& state, double SectionFigures::*field,
           const std::function<void()>& work)
{
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        work();
        samples.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    g_sections[int(state.range(0))].*field = medianMs(std::move(samples));
}

void statuses(benchmark::State& state)
{
    const StatisticsData& data = library(int(state.range(0)));
    timed(state, &SectionFigures::statuses,
          [&] { benchmark::DoNotOptimize(catalogue_figures::statusCounts(data.books)); });
}

void authors(benchmark::State& state)
{
    const StatisticsData& data = library(int(state.range(0)));
    timed(state, &SectionFigures::authors,
          [&] { benchmark::DoNotOptimize(catalogue_figures::topAuthors(data.books, 10)); });
}

void decades(benchmark::State& state)
{
    const StatisticsData& data = library(int(state.range(0)));
    timed(state, &SectionFigures::decades, [&] {
        const QList<DecadeCount> counts = catalogue_figures::decadeCounts(data.books);
        QList<QPointF> points;
        for (const DecadeCount& d : counts)
            points.append(QPointF(double(points.size()), double(d.count)));
        benchmark::DoNotOptimize(catalogue_figures::smoothCurve(points, 0.35, 16));
    });
}

void shelves(benchmark::State& state)
{
    const StatisticsData& data = library(int(state.range(0)));
    timed(state, &SectionFigures::shelves,
          [&] { benchmark::DoNotOptimize(catalogue_figures::shelves(data.tags)); });
}

void collections(benchmark::State& state)
{
    const StatisticsData& data = library(int(state.range(0)));
    const QHash<QString, std::int64_t> reads;
    timed(state, &SectionFigures::collections, [&] {
        benchmark::DoNotOptimize(catalogue_figures::collections(data.collections, reads));
    });
}

void reading(benchmark::State& state)
{
    const StatisticsData& data = library(int(state.range(0)));
    timed(state, &SectionFigures::reading,
          [&] { benchmark::DoNotOptimize(ReadingFigures::build(data.books)); });
}

void streak(benchmark::State& state)
{
    const StatisticsData& data = library(int(state.range(0)));
    const QDate today = QDate::currentDate();
    timed(state, &SectionFigures::streak,
          [&] { benchmark::DoNotOptimize(reading_figures::readingStreak(data.books, today)); });
}

void rollover(benchmark::State& state)
{
    const StatisticsData& data = library(int(state.range(0)));
    const QDateTime midnight(QDate::currentDate().addDays(1), QTime(0, 0));
    timed(state, &SectionFigures::rollover,
          [&] { benchmark::DoNotOptimize(DatedReadingFigures::build(data.books, midnight)); });
}

void snapshot(benchmark::State& state)
{
    const StatisticsData& data = library(int(state.range(0)));
    timed(state, &SectionFigures::snapshot, [&] {
        benchmark::DoNotOptimize(StatisticsSnapshot::build(data, {QStringLiteral("?")}));
    });
}

// The tab over an empty library of the core, in a 400 × 900 window.
class TabWindow
{
public:
    TabWindow() : books_(world_.books(false)) {}
    ~TabWindow() { world_.hide(); }

    // A new tab showing its empty state, its first load applied; false when it does not load.
    bool open()
    {
        world_.hide();
        controller_ = world_.controller(StatisticsController::Scope::Tab, *books_);
        QElapsedTimer unused;
        unused.start();
        bench::StatisticsWorld::untilApplied(*controller_, unused);
        if (!world_.show(*controller_))
            return false;
        world_.nextFrameMs();
        return true;
    }
    StatisticsController& controller() { return *controller_; }
    double nextFrameMs() { return world_.nextFrameMs(); }
    // Until every section of the tab is built (over several turns once the figures are in).
    void untilBuilt() { world_.untilBuilt(); }

private:
    bench::StatisticsWorld world_;
    std::unique_ptr<BookRepository> books_;
    std::unique_ptr<StatisticsController> controller_;
};

std::unique_ptr<TabWindow> g_tab;

// From an empty tab to the first frame with the new figures (the summary and the first sections),
// and on to the frame that shows every section with its charts (they are built over several
// turns).
void firstFrame(benchmark::State& state)
{
    const int count = int(state.range(0));
    const auto figures =
        std::make_shared<const StatisticsSnapshot>(StatisticsSnapshot::build(library(count), {}));
    std::vector<double> samples;
    std::vector<double> firstFrames;
    for (auto _ : state) {
        state.PauseTiming();
        if (!g_tab->open()) {
            state.SkipWithError("the tab did not load");
            return;
        }
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        g_tab->controller().apply(figures);
        g_tab->nextFrameMs();
        firstFrames.push_back(double(clock.nsecsElapsed()) / 1e6);
        g_tab->untilBuilt();
        g_tab->nextFrameMs();
        samples.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    g_sections[count].firstFrame = medianMs(std::move(firstFrames));
    g_sections[count].allBuilt = medianMs(std::move(samples));
}

// A reload's new figures on the shown charts, to the next frame.
void chartUpdate(benchmark::State& state)
{
    const int count = int(state.range(0));
    StatisticsData other = library(count);
    other.books.removeLast();
    const auto first =
        std::make_shared<const StatisticsSnapshot>(StatisticsSnapshot::build(library(count), {}));
    const auto second =
        std::make_shared<const StatisticsSnapshot>(StatisticsSnapshot::build(other, {}));
    if (!g_tab->open()) {
        state.SkipWithError("the tab did not load");
        return;
    }
    g_tab->controller().apply(first);
    g_tab->nextFrameMs();
    std::vector<double> samples;
    bool flip = false;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        g_tab->controller().apply((flip = !flip) ? second : first);
        g_tab->nextFrameMs();
        samples.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    g_sections[count].update = medianMs(std::move(samples));
}

} // namespace

int main(int argc, char** argv)
{
    return runCoreQuickBenchmarks(
        argc, argv,
        [] {
            g_tab = std::make_unique<TabWindow>();
            for (const int count : {10'000, 100'000}) {
                auto reg = [count](const char* name, auto fn, int iterations) {
                    registerTimed(name, fn, iterations)->Arg(count);
                };
                reg("Statuses", statuses, 20);
                reg("TopAuthors", authors, 20);
                reg("Decades", decades, 20);
                reg("Shelves", shelves, 20);
                reg("Collections", collections, 20);
                reg("ReadingFigures", reading, 20);
                reg("Streak", streak, 20);
                reg("DateRollover", rollover, 20);
                reg("WholeSnapshot", snapshot, 5);
                reg("TabFirstFrame", firstFrame, 5);
                reg("ChartUpdate", chartUpdate, 10);
            }
        },
        [] {
            g_tab.reset();
            for (const auto& [count, f] : g_sections) {
                std::printf(
                    "\n%d books: statuses %.2f, top authors %.2f, decades %.2f, shelves %.2f, "
                    "collections %.2f, reading figures %.2f ms (targets 15 each); streak %.2f ms "
                    "(target 10); date rollover %.2f ms (target 20); whole snapshot %.1f ms; tab's "
                    "first frame %.1f ms (target 150), every section %.1f ms; chart update %.1f "
                    "ms (target 30)\n",
                    count, f.statuses, f.authors, f.decades, f.shelves, f.collections, f.reading,
                    f.streak, f.rollover, f.snapshot, f.firstFrame, f.allBuilt, f.update);
            }
        });
}
