// links: vellumora_ui vellumora_uiplugin native_lib_app_obj Qt6::Quick
// The dashboard's first frame once its data is in (target ≤ 100 ms), on a library of 100k books
// with reading, to-read and recently added strips, contacts and loans, over the real core in
// bridge mode (software rendering, offscreen), at 1280 × 800 and 400 × 800: the screen shown as
// the router shows it, from the end of its load to the frame that shows the content; and, beside
// it, the screen created over a controller that already loaded, to its first frame. The longest
// stall of the interface thread during a shown load says what the hand-over of the books step's
// lists to the view costs while the spinner still shows.

#include "fixtures/catalogue_fill.h"
#include "fixtures/quick_bench_main.h"
#include "fixtures/stall_meter.h"
#include "home/core_scene_world.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "data/repositories_impl/contact_repository_impl.h"
#include "data/repositories_impl/loan_repository_impl.h"
#include "platform/timer_scheduler.h"
#include "src/native/native_lib.h"
#include "ui/home/dashboard/dashboard_controller.h"

#include <QElapsedTimer>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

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
          books_(*world_.api), contacts_(*world_.api), loans_(*world_.api)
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
        auto* controller = new DashboardController(deps(), 0);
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

private:
    // The window before the page that owns the controller it shows.
    void close()
    {
        screen_.window.reset();
        screen_.page.reset();
    }
    DashboardController::Deps deps()
    {
        DashboardController::Deps d{.books = books_,
                                    .contacts = contacts_,
                                    .loans = loans_,
                                    .api = *world_.api,
                                    .settings = world_.settings,
                                    .timers = TimerScheduler::system()};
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
    BookRepositoryImpl books_;
    ContactRepositoryImpl contacts_;
    LoanRepositoryImpl loans_;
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
        },
        [] { sharedDashboardPage().reset(); });
}
