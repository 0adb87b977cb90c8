// links: vellumora_ui vellumora_uiplugin native_lib_app_obj Qt6::Quick
// The collections in the library over the real core in bridge mode: 100,000 books
// (catalogue_fill.h) in 1,000 collections of 100 books, and before them one collection of 5,000
// (which takes those books: a book shows under its first collection).
//   - Memberships / MembershipsLoop: every collection's members in one call, and as the screens
//     would read them (the collections, then each collection's books in turn);
//   - Summaries / SummariesLoop: every collection with its first four stored covers, both ways;
//   - Regroup: one pass grouping the 100,000 shown books after a filter;
//   - GroupedFirstFrame: the book list grouped by collection shown in a window up to its first
//     frame, its books and memberships already read (CoverGridFirstFrame: the same list as the
//     plain grid of covers, for reference), and up to the frame with the fans of covers on
//     screen painted (they are painted on worker threads; "fansPaintedMs");
//   - TabFirstFrame: the collections tab (1,001 cards) up to its first frame, its load done, and
//     up to its fans painted;
//   - SheetOpen: the 5,000-book group's sheet, from the tap to the frame that shows it, with the
//     covers its strip and tiles asked for.
// A summary against the targets is printed at the end. The core that serves the library is the
// one the application loads (VELLUMORA_CORE_DIR names its folder).

#include "app/ui/support/view_scene.h"
#include "catalogue/collection_bench_library.h"
#include "fixtures/no_settings_link.h"
#include "fixtures/quick_bench_main.h"
#include "fixtures/run_to_end.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "data/repositories_impl/collection_repository_impl.h"
#include "data/repositories_impl/tag_repository_impl.h"
#include "platform/secure_store/in_memory_secure_store.h"
#include "providers/book_refresh_notifier.h"
#include "providers/sort_preference_provider.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"
#include "services/preference_store.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"
#include "ui/catalogue/list/book_list_controller.h"
#include "ui/collections/list/collection_list_controller.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/theme/theme.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;

namespace {

constexpr int kCatalogue = 100'000;
constexpr int kCollections = 1'000;
constexpr int kMembers = 100;
constexpr int kBigGroup = 5'000;

struct Figures
{
    double membershipsMs = 0, membershipsLoopMs = 0, summariesMs = 0, summariesLoopMs = 0;
    double regroupMs = 0, groupedFrameMs = 0, coverGridFrameMs = 0, tabFrameMs = 0, sheetMs = 0;
    double groupedFansMs = 0, tabFansMs = 0;
    int sheetCovers = 0;
};
Figures g_figures;

// The big collection first (the earliest), then collection c of books 100c+1 … 100c+100.
void addCollections(const std::filesystem::path& file)
{
    auto db = core::store::Database::open(file);
    db->write([&](SQLite::Database& conn) {
        SQLite::Statement collection(conn, "INSERT INTO collections (id, name, source, created_at, "
                                           "updated_at) VALUES (?, ?, 'manual', ?, ?)");
        const auto add = [&](const std::string& id, const std::string& name,
                             const std::string& created, int first, int count) {
            collection.bind(1, id);
            collection.bind(2, name);
            collection.bind(3, created);
            collection.bind(4, created);
            collection.exec();
            collection.reset();
            bench::addMembers(conn, id, first, count);
        };
        add("big", "The complete adventures", "2023-01-01T10:00:00.000Z", 1, kBigGroup);
        for (int c = 0; c < kCollections; ++c) {
            char created[32];
            std::snprintf(created, sizeof created, "2024-01-01T10:%02d:%02d.%03dZ", c / 3600 % 60,
                          c / 60 % 60, c % 1000);
            add("c" + std::to_string(c), "Series " + std::to_string(c), created, c * kMembers + 1,
                kMembers);
        }
    });
}

bool everyFanPainted(QQuickItem* item)
{
    if (item->inherits("vellumora::CoverFanItem") && item->isVisible() &&
        !item->property("painted").toBool())
        return false;
    const QList<QQuickItem*> children = item->childItems();
    return std::all_of(children.begin(), children.end(), everyFanPainted);
}

class World : public bench::CollectionBenchLibrary
{
public:
    World()
        : CollectionBenchLibrary("vellumora-groups-bench", kCatalogue, addCollections),
          sort_(prefs_)
    {
        runToEnd([](ThemeProvider& s) -> QCoro::Task<bool> {
            co_await s.setCollectionsEnabled(true);
            co_return true;
        }(settings_));
        tags_ = std::make_unique<TagRepositoryImpl>(*api_);
        scene_ = std::make_unique<testing::ViewScene>(settings_);
    }
    ~World()
    {
        window_.reset();
        list_.reset();
        tab_.reset();
        scene_.reset();
    }

    CollectionRepository& collections() { return *collections_; }

    // The whole catalogue in a book list grouped by collection, its memberships read.
    BookListController& groupedList()
    {
        if (list_)
            return *list_;
        list_ =
            std::make_unique<BookListController>(BookListController::Services{*books_,
                                                                              *tags_,
                                                                              *api_,
                                                                              notifier_,
                                                                              sort_,
                                                                              settings_,
                                                                              snacks_,
                                                                              nullptr,
                                                                              {},
                                                                              collections_.get()},
                                                 std::nullopt, false, QString());
        list_->start(std::nullopt, std::nullopt);
        while (list_->loadsDone() == 0 || list_->groupReadsDone() == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return *list_;
    }
    CollectionListController& loadedTab()
    {
        window_.reset(); // the window shows the tab being replaced
        tab_ = std::make_unique<CollectionListController>(CollectionListController::Services{
            *collections_, settings_, snacks_, notifier_, [] {},
            [](QString, QVariant) -> QCoro::Task<QVariant> { co_return QVariant(); }});
        tab_->start();
        while (tab_->loadsDone() == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return *tab_;
    }

    // `view` over `controller` in a 1280 × 800 window up to its first frame; milliseconds.
    double showMs(const char* view, const char* type, QObject* controller)
    {
        window_.reset();
        QElapsedTimer clock;
        clock.start();
        QQmlComponent component(scene_->engine());
        component.setData(QStringLiteral(R"(
            import QtQuick
            import QtQuick.Controls
            import Vellumora.Ui
            ApplicationWindow {
                width: 1280; height: 800; visible: true
                property %2 shownController
                %1 { anchors.fill: parent; controller: shownController }
            }
        )")
                              .arg(QLatin1String(view), QLatin1String(type))
                              .toUtf8(),
                          QUrl::fromLocalFile(dir_.filePath("Scene.qml")));
        window_.reset(qobject_cast<QQuickWindow*>(component.createWithInitialProperties(
            {{"shownController", QVariant::fromValue(controller)}})));
        if (!window_) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return -1;
        }
        nextFrame();
        const double firstMs = double(clock.nsecsElapsed()) / 1e6;
        // Then the frame that shows every fan of covers on screen painted (their covers still
        // loading: the bench's addresses lead nowhere).
        while (!everyFanPainted(window_->contentItem()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The frame that shows the last of them (at worst one frame after it).
        window_->update();
        nextFrame();
        lastFansMs_ = double(clock.nsecsElapsed()) / 1e6;
        return firstMs;
    }
    void nextFrame()
    {
        QEventLoop loop;
        QObject::connect(window_.get(), &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QQuickWindow* window() { return window_.get(); }
    // Of the last showMs: up to the frame with every fan on screen painted.
    double lastFansMs() const { return lastFansMs_; }

private:
    SortPreferenceProvider sort_;
    BookRefreshNotifier notifier_;
    std::unique_ptr<TagRepository> tags_;
    std::unique_ptr<testing::ViewScene> scene_;
    std::unique_ptr<BookListController> list_;
    std::unique_ptr<CollectionListController> tab_;
    std::unique_ptr<QQuickWindow> window_;
    double lastFansMs_ = 0;
};

World& world()
{
    return bench::sharedWorld<World>();
}

template <class Read> double timedMs(Read read)
{
    QElapsedTimer clock;
    clock.start();
    read();
    return double(clock.nsecsElapsed()) / 1e6;
}

QCoro::Task<int> membershipsByLoop(CollectionRepository* repository)
{
    const QList<Collection> all = co_await repository->getCollections();
    int members = 0;
    for (const Collection& c : all) {
        const QList<CollectionBook> books = co_await repository->getCollectionBooks(c.id());
        members += int(books.size());
    }
    co_return members;
}

QCoro::Task<int> summariesByLoop(CollectionRepository* repository)
{
    const QList<Collection> all = co_await repository->getCollections();
    int covers = 0;
    for (const Collection& c : all) {
        const QList<CollectionBook> books = co_await repository->getCollectionBooks(c.id());
        int kept = 0;
        for (const CollectionBook& b : books) {
            if (kept < 4 && b.coverUrl() && !b.coverUrl()->isEmpty())
                ++kept;
        }
        covers += kept;
    }
    co_return covers;
}

void memberships(benchmark::State& state)
{
    CollectionRepository& r = world().collections();
    double total = 0;
    for (auto _ : state) {
        QList<CollectionMembers> all;
        total += timedMs([&] { all = runInEventLoop(r.getCollectionMemberships()); });
        if (all.size() != kCollections + 1)
            state.SkipWithError("wrong number of collections");
    }
    g_figures.membershipsMs = total / double(state.iterations());
}

void membershipsLoop(benchmark::State& state)
{
    CollectionRepository& r = world().collections();
    double total = 0;
    for (auto _ : state) {
        int members = 0;
        total += timedMs([&] { members = runInEventLoop(membershipsByLoop(&r)); });
        if (members != kCollections * kMembers + kBigGroup)
            state.SkipWithError("wrong number of members");
    }
    g_figures.membershipsLoopMs = total / double(state.iterations());
}

void summaries(benchmark::State& state)
{
    CollectionRepository& r = world().collections();
    double total = 0;
    for (auto _ : state) {
        QList<CollectionSummary> all;
        total += timedMs([&] { all = runInEventLoop(r.getCollectionSummaries()); });
        if (all.size() != kCollections + 1 || all.last().covers.size() != 4)
            state.SkipWithError("wrong summaries");
    }
    g_figures.summariesMs = total / double(state.iterations());
}

void summariesLoop(benchmark::State& state)
{
    CollectionRepository& r = world().collections();
    double total = 0;
    for (auto _ : state) {
        int covers = 0;
        total += timedMs([&] { covers = runInEventLoop(summariesByLoop(&r)); });
        if (covers != 4 * (kCollections + 1))
            state.SkipWithError("wrong number of covers");
    }
    g_figures.summariesLoopMs = total / double(state.iterations());
}

void regroup(benchmark::State& state)
{
    BookListController& list = world().groupedList();
    double total = 0;
    for (auto _ : state) {
        total += timedMs([&] { list.groups()->regroup(); });
        // The big group, then the collections that still have books of their own.
        if (list.groups()->count() != 1 + kCollections - kBigGroup / kMembers)
            state.SkipWithError("wrong number of groups");
    }
    g_figures.regroupMs = total / double(state.iterations());
}

// The list shown in a window up to its first frame: grouped by collection or, for reference on
// the same machine, as the plain grid of covers.
double listFirstFrameMs(benchmark::State& state, bool grouped, double* fansMs = nullptr)
{
    World& w = world();
    BookListController& list = w.groupedList();
    if (!grouped)
        list.setViewMode("coverGrid");
    double total = 0;
    double fans = 0;
    for (auto _ : state) {
        const double ms = w.showMs("BookListScreen", "BookListController", &list);
        if (ms < 0) {
            state.SkipWithError("the list did not load");
            return 0;
        }
        total += ms;
        fans += w.lastFansMs();
    }
    if (fansMs)
        *fansMs = fans / double(state.iterations());
    return total / double(state.iterations());
}

void groupedFirstFrame(benchmark::State& state)
{
    g_figures.groupedFrameMs = listFirstFrameMs(state, true, &g_figures.groupedFansMs);
    state.counters["fansPaintedMs"] = g_figures.groupedFansMs;
}

void coverGridFirstFrame(benchmark::State& state)
{
    g_figures.coverGridFrameMs = listFirstFrameMs(state, false);
}

void tabFirstFrame(benchmark::State& state)
{
    World& w = world();
    double total = 0;
    double fans = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CollectionListController& tab = w.loadedTab();
        state.ResumeTiming();
        const double ms = w.showMs("CollectionListScreen", "CollectionListController", &tab);
        if (ms < 0) {
            state.SkipWithError("the tab did not load");
            return;
        }
        total += ms;
        fans += w.lastFansMs();
    }
    g_figures.tabFrameMs = total / double(state.iterations());
    g_figures.tabFansMs = fans / double(state.iterations());
    state.counters["fansPaintedMs"] = g_figures.tabFansMs;
}

// Every cover item that asked for an address under `item`.
int coversAsked(QQuickItem* item)
{
    int n = item->inherits("vellumora::CoverImageItem") &&
                    !item->property("coverUrl").toString().isEmpty()
                ? 1
                : 0;
    for (QQuickItem* child : item->childItems())
        n += coversAsked(child);
    return n;
}

void sheetOpen(benchmark::State& state)
{
    World& w = world();
    BookListController& list = w.groupedList();
    if (w.showMs("BookListScreen", "BookListController", &list) < 0) {
        state.SkipWithError("the list did not load");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        list.openGroup(0);
        w.nextFrame();
        total += double(clock.nsecsElapsed()) / 1e6;
        if (list.groupSheet()->books()->count() != kBigGroup)
            state.SkipWithError("not the big group");
        state.PauseTiming();
        QObject* sheet = w.window()->findChild<QObject*>(QStringLiteral("collectionGroupSheet"));
        auto* body = sheet ? sheet->property("contentItem").value<QQuickItem*>() : nullptr;
        g_figures.sheetCovers = body ? coversAsked(body) : -1;
        list.groupSheet()->dismiss();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        state.ResumeTiming();
    }
    g_figures.sheetMs = total / double(state.iterations());
    state.counters["coversAsked"] = g_figures.sheetCovers;
}

void registerAll()
{
    registerTimed("Memberships", memberships, 10);
    registerTimed("MembershipsLoop", membershipsLoop, 3);
    registerTimed("Summaries", summaries, 10);
    registerTimed("SummariesLoop", summariesLoop, 3);
    registerTimed("Regroup", regroup, 20);
    registerTimed("GroupedFirstFrame", groupedFirstFrame, 5);
    registerTimed("TabFirstFrame", tabFirstFrame, 5);
    registerTimed("SheetOpen", sheetOpen, 5);
    registerTimed("CoverGridFirstFrame", coverGridFirstFrame,
                  5); // last: it leaves the grouped view
}

void printSummary()
{
    std::printf("\n%d books, %d collections of %d and one of %d:\n"
                "  memberships %.1f ms (target 60; the loop %.1f ms)\n"
                "  summaries %.1f ms (target 60; the loop %.1f ms)\n"
                "  regroup %.2f ms (target 10)\n"
                "  grouped grid first frame %.1f ms (target 150; the plain grid of covers %.1f "
                "ms), its "
                "fans painted %.1f ms\n"
                "  tab first frame %.1f ms (target 150), its fans painted %.1f ms\n"
                "  %d-book sheet open %.1f ms (target 100), %d covers asked for by the sheet\n",
                kCatalogue, kCollections, kMembers, kBigGroup, g_figures.membershipsMs,
                g_figures.membershipsLoopMs, g_figures.summariesMs, g_figures.summariesLoopMs,
                g_figures.regroupMs, g_figures.groupedFrameMs, g_figures.coverGridFrameMs,
                g_figures.groupedFansMs, g_figures.tabFrameMs, g_figures.tabFansMs, kBigGroup,
                g_figures.sheetMs, g_figures.sheetCovers);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    return bench::runCollectionBenchmarks<World>(argc, argv, registerAll, printSummary);
}
