// links: vellumora_ui vellumora_uiplugin native_lib_app_obj Qt6::Quick
// The dashboard's first frame once its data is in (target ≤ 100 ms), on a library of 100k books
// with reading, to-read and recently added strips, contacts and loans, over the real core in
// bridge mode (software rendering, offscreen), at 1280 × 800 and 400 × 800: the screen shown as
// the router shows it, with its statistics tab and the application's book repository, from the
// end of its load to the frame that shows the content; and, beside it, the screen created over a
// controller that already loaded, to its first frame. The longest stall of the interface thread
// during a shown load says what the hand-over of the books step's lists to the view costs while
// the spinner still shows. Then the statistics tab, first shown once the dashboard loaded: from
// the tap to the frame with its figures and to the frame with all its sections, the longest
// stall meanwhile, and the whole-catalogue reads of one visit (the dashboard's and the tab's
// together).

#include "fixtures/catalogue_fill.h"
#include "fixtures/quick_bench_main.h"
#include "fixtures/stall_meter.h"
#include "home/core_scene_world.h"

#include "app/ui/home/statistics_tab_window.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "data/repositories_impl/collection_repository_impl.h"
#include "data/repositories_impl/contact_repository_impl.h"
#include "data/repositories_impl/loan_repository_impl.h"
#include "data/repositories_impl/tag_repository_impl.h"
#include "platform/timer_scheduler.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"
#include "ui/home/dashboard/dashboard_controller.h"
#include "ui/home/statistics/statistics_controller.h"

#include <QElapsedTimer>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;

namespace {

constexpr int kDashboardBooks = 100'000;

class DashboardBenchPage
{
public:
    DashboardBenchPage()
        : world_([](const std::filesystem::path& file) {
              bench::fillStatisticsLibrary(file, kDashboardBooks);
          }),
          contacts_(*world_.api), loans_(*world_.api), tags_(*world_.api),
          collections_(FfiService::instance())
    {
    }
    ~DashboardBenchPage() { close(); }

    // The dashboard shown in a window `width` wide while it loads; the milliseconds from the end
    // of its load (every step's data in) to the frame that shows it; -1 when the scene does not
    // load. With `fresh`, the screen is instead shown over a controller that already loaded,
    // and the figure runs from showing it to its first frame.
    double show(int width, bool fresh)
    {
        close();
        auto* controller = open();
        QElapsedTimer clock;
        if (fresh) {
            while (controller->loading())
                QCoreApplication::processEvents(
                    QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
            clock.start();
        }
        QString error;
        screen_ =
            world_.scene->showScreen("DashboardScreen", controller, world_.url("D.qml"), error);
        if (!screen_.window)
            return -1;
        screen_.window->resize(width, 800);
        if (fresh) {
            waitForNextFrame(screen_.window.get());
            return double(clock.nsecsElapsed()) / 1e6;
        }
        // From here on: the window exists, the load still runs (the books take the core longer).
        bench::StallMeter stalls;
        double framedMs = -1;
        QObject::connect(controller, &DashboardController::loadingChanged, controller,
                         [&clock, controller] {
                             if (!controller->loading())
                                 clock.start();
                         });
        QObject::connect(screen_.window.get(), &QQuickWindow::frameSwapped, controller,
                         [&clock, &framedMs] {
                             if (clock.isValid() && framedMs < 0)
                                 framedMs = double(clock.nsecsElapsed()) / 1e6;
                         });
        while (framedMs < 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            1);
        longestStallMs_ = std::max(longestStallMs_, stalls.longestMs());
        return framedMs;
    }

    struct TabFigures
    {
        double ms = -1;
        // From the tap to the frame that shows every section.
        double builtMs = -1;
        double longestStallMs = 0;
        int catalogueReads = 0;
    };
    // The dashboard shown in a window `width` wide until it loaded, then its statistics tab shown
    // for the first time: the milliseconds from the tap to the frame that shows the tab's
    // figures and to the frame that shows all its sections, the longest stall meanwhile, and the
    // whole-catalogue reads of the visit.
    TabFigures showStatistics(int width)
    {
        close();
        DashboardController* controller = open();
        QString error;
        screen_ =
            world_.scene->showScreen("DashboardScreen", controller, world_.url("D.qml"), error);
        if (!screen_.window)
            return {};
        screen_.window->resize(width, 800);
        while (controller->loading())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            1);
        waitForNextFrame(screen_.window.get());
        StatisticsController* statistics = controller->statistics();
        bool applied = false;
        QObject::connect(statistics, &StatisticsController::applied, controller,
                         [&applied] { applied = true; });
        TabFigures figures;
        bench::StallMeter stalls;
        QElapsedTimer clock;
        clock.start();
        controller->setCurrentTab(1);
        while (!applied && clock.elapsed() < 30'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            1);
        waitForNextFrame(screen_.window.get());
        if (applied)
            figures.ms = double(clock.nsecsElapsed()) / 1e6;
        // The sections are built over several turns after that frame: until the last is on
        // screen, the stalls still count.
        testing::untilSectionsBuilt(*screen_.window, 30'000);
        waitForNextFrame(screen_.window.get());
        figures.builtMs = double(clock.nsecsElapsed()) / 1e6;
        // A section's long lists go on being built after it shows: half a second more.
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            1);
        figures.longestStallMs = stalls.longestMs();
        figures.catalogueReads = books_->catalogueReads();
        return figures;
    }

private:
    // The window before the page that owns the controller it shows; a statistics load still
    // running ends first (it reads through the visit's repository). A tab never shown never
    // loaded.
    void close()
    {
        while (shown_ && shown_->statistics() && shown_->statistics()->started() &&
               shown_->statistics()->loading())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            1);
        screen_.window.reset();
        screen_.page.reset();
        shown_ = nullptr;
    }
    // A new visit: the screen's controller with its statistics tab, as the route registry makes
    // them, over a book repository of its own like the application's (the core's watermark and
    // whole-catalogue read), so that a visit's reads are counted alone.
    DashboardController* open()
    {
        books_ = std::make_unique<BookRepositoryImpl>(
            *world_.api, nullptr, [] { return native::latestUserDataChangeAtFfi(); },
            [] { return FfiService::instance().getLibraryCatalogue(); });
        StatisticsLoader::Services services{*books_,         loans_,       contacts_,
                                            tags_,           collections_, *world_.api,
                                            world_.settings, nullptr,      nullptr};
        StatisticsController::Environment environment;
        environment.startLater = true;
        auto* statistics =
            new StatisticsController(StatisticsController::Scope::Tab, std::move(services),
                                     world_.settings, world_.prefs, nullptr, environment);
        shown_ = new DashboardController(deps(statistics), 0);
        return shown_;
    }
    DashboardController::Deps deps(StatisticsController* statistics)
    {
        DashboardController::Deps d{.books = *books_,
                                    .contacts = contacts_,
                                    .loans = loans_,
                                    .api = *world_.api,
                                    .settings = world_.settings,
                                    .timers = TimerScheduler::system(),
                                    .statistics = statistics};
        d.quote = [](QString) -> QCoro::Task<Quote> {
            co_return Quote(Quote::Fields{
                .text = QStringLiteral("A room without books is like a body without a soul."),
                .author = QStringLiteral("Marcus Tullius Cicero"),
                .source = QStringLiteral("Wikiquote")});
        };
        d.push = [](QString) -> QCoro::Task<QVariant> { co_return QVariant(); };
        return d;
    }

public:
    // The longest the interface thread stood still during a load shown with its frame (the books
    // step's hand-over to the view among it), over the shows since the last reset.
    double longestStallMs() const { return longestStallMs_; }
    void resetStalls() { longestStallMs_ = 0; }

private:
    double longestStallMs_ = 0;
    bench::CoreSceneWorld world_;
    std::unique_ptr<BookRepositoryImpl> books_;
    DashboardController* shown_ = nullptr;
    ContactRepositoryImpl contacts_;
    LoanRepositoryImpl loans_;
    TagRepositoryImpl tags_;
    CollectionRepositoryImpl collections_;
    testing::ViewScene::ShownScreen screen_;
};

std::unique_ptr<DashboardBenchPage>& sharedDashboardPage()
{
    static std::unique_ptr<DashboardBenchPage> shared;
    if (!shared)
        shared = std::make_unique<DashboardBenchPage>();
    return shared;
}

void measureShows(benchmark::State& state, bool fresh)
{
    DashboardBenchPage& page = *sharedDashboardPage();
    const int width = int(state.range(0));
    page.show(width, fresh); // the scene's types compiled once
    page.resetStalls();
    for (auto _ : state) {
        const double ms = page.show(width, fresh);
        if (ms < 0) {
            state.SkipWithError("the dashboard did not load");
            break;
        }
        state.SetIterationTime(ms / 1000);
    }
    if (!fresh)
        state.counters["longest_stall_ms"] = page.longestStallMs();
}

void firstFrameAfterData(benchmark::State& state)
{
    measureShows(state, false);
}

void showingLoadedScreen(benchmark::State& state)
{
    measureShows(state, true);
}

void statisticsTabFirstShown(benchmark::State& state)
{
    DashboardBenchPage& page = *sharedDashboardPage();
    const int width = int(state.range(0));
    page.showStatistics(width); // the tab's types compiled once
    std::vector<double> stalls;
    double built = 0;
    int reads = 0;
    for (auto _ : state) {
        const DashboardBenchPage::TabFigures figures = page.showStatistics(width);
        if (figures.ms < 0) {
            state.SkipWithError("the statistics did not load");
            break;
        }
        state.SetIterationTime(figures.ms / 1000);
        stalls.push_back(figures.longestStallMs);
        built = std::max(built, figures.builtMs);
        reads = std::max(reads, figures.catalogueReads);
    }
    // Each visit's longest stall: the longest of all, and the middle one (a loaded machine adds
    // its own to some visits).
    std::sort(stalls.begin(), stalls.end());
    state.counters["longest_stall_ms"] = stalls.empty() ? 0 : stalls.back();
    state.counters["median_stall_ms"] = stalls.empty() ? 0 : stalls[stalls.size() / 2];
    state.counters["all_sections_ms"] = built;
    state.counters["catalogue_reads"] = reads;
}

} // namespace

int main(int argc, char** argv)
{
    return runQuickBenchmarks(
        argc, argv,
        [] {
            native::NativeLib::instance().init();
            for (const auto& [name, run] :
                 {std::pair{"DashboardFirstFrameAfterData", &firstFrameAfterData},
                  std::pair{"DashboardShownLoadedToFirstFrame", &showingLoadedScreen}})
                benchmark::RegisterBenchmark(name, run)
                    ->Arg(1280)
                    ->Arg(400)
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(10);
            benchmark::RegisterBenchmark("StatisticsTabFirstShown", statisticsTabFirstShown)
                ->Arg(400)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(7);
        },
        [] { sharedDashboardPage().reset(); });
}
