// links: vellumora_ui vellumora_uiplugin native_lib_app_obj Qt6::Quick
// The profile page on a library of 100k books, over the real core in bridge mode, in a 1280 × 800
// window (software rendering, offscreen):
//   - opening with a warm status cache, to the first frame with the figures (target ≤ 60 ms: the
//     profile never reads the catalogue);
//   - opening cold, to the frame with the figures, beside the status call and the achievement
//     check that bridge mode runs before it (target ≤ the status call + 50 ms);
//   - the book count that a rename's hub registration sends (target ≤ 5 ms);
//   - a summary card dropped in its edit list, with the stored order written (target ≤ 2 ms).

#include "fixtures/catalogue_fill.h"
#include "fixtures/quick_bench_main.h"
#include "home/core_scene_world.h"

#include "src/native/native_lib.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/route_page.h"
#include "ui/profile/profile_controller.h"

#include <QElapsedTimer>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;

namespace {

constexpr int kBooks = 100'000;

class ProfileBenchPage
{
public:
    ProfileBenchPage()
        : world_([](const std::filesystem::path& file) { bench::fillCatalogue(file, kBooks); })
    {
    }
    ~ProfileBenchPage()
    {
        window_.reset();
        page_.reset();
    }

    ApiService& api() { return *world_.api; }
    ProfileController& controller() { return *controller_; }

    // A new page in a window; the milliseconds until the frame that shows its figures.
    double open()
    {
        window_.reset();
        page_.reset();
        controller_ =
            new ProfileController({*world_.api,
                                   &FfiService::instance(),
                                   nullptr,
                                   world_.settings,
                                   world_.prefs,
                                   snacks_,
                                   [](const QString& key, const TranslationParams&) { return key; },
                                   [](const QString&) {},
                                   [] {},
                                   {},
                                   [](const QString&) {},
                                   false});
        RoutePage::Contents contents;
        contents.screen = QStringLiteral("ProfileScreen");
        page_ = std::make_unique<RoutePage>(contents);
        page_->setController(controller_);
        QElapsedTimer clock;
        clock.start();
        QString error;
        window_ = world_.scene->showPage("ProfileScreen", page_.get(), world_.url("P.qml"), error);
        if (!window_)
            return -1;
        window_->resize(1280, 800);
        controller_->start();
        while (controller_->loading())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            1);
        waitForNextFrame(window_.get());
        return double(clock.nsecsElapsed()) / 1e6;
    }

private:
    bench::CoreSceneWorld world_;
    SnackBarHost snacks_;
    std::unique_ptr<RoutePage> page_;
    ProfileController* controller_ = nullptr; // owned by the page
    std::unique_ptr<QQuickWindow> window_;
};

std::unique_ptr<ProfileBenchPage>& sharedProfilePage()
{
    static std::unique_ptr<ProfileBenchPage> shared;
    if (!shared)
        shared = std::make_unique<ProfileBenchPage>();
    return shared;
}

void warmOpen(benchmark::State& state)
{
    ProfileBenchPage& page = *sharedProfilePage();
    page.open(); // fills the cache
    for (auto _ : state)
        state.SetIterationTime(page.open() / 1000);
}

void coldOpen(benchmark::State& state)
{
    ProfileBenchPage& page = *sharedProfilePage();
    for (auto _ : state) {
        ProfileStatusCache::clear();
        state.SetIterationTime(page.open() / 1000);
    }
}

void statusCall(benchmark::State& state)
{
    ProfileBenchPage& page = *sharedProfilePage();
    for (auto _ : state)
        benchmark::DoNotOptimize(runToEnd(page.api().getUserStatus()).data.size());
}

void achievementCheck(benchmark::State& state)
{
    sharedProfilePage();
    for (auto _ : state)
        benchmark::DoNotOptimize(runToEnd(FfiService::instance().checkAchievements()).size());
}

void countBooks(benchmark::State& state)
{
    sharedProfilePage();
    for (auto _ : state)
        benchmark::DoNotOptimize(runToEnd(FfiService::instance().countBooks()));
}

void cardDrop(benchmark::State& state)
{
    ProfileBenchPage& page = *sharedProfilePage();
    page.open();
    for (auto _ : state)
        page.controller().moveStatCard(0, 4);
}

} // namespace

int main(int argc, char** argv)
{
    return runCoreQuickBenchmarks(
        argc, argv,
        [] {
            benchmark::RegisterBenchmark("WarmOpenToFrame", warmOpen)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(10);
            benchmark::RegisterBenchmark("ColdOpenToFrame", coldOpen)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(10);
            benchmark::RegisterBenchmark("StatusCallAlone", statusCall)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("AchievementCheckAlone", achievementCheck)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("CountBooks", countBooks)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("CardDropWithWrite", cardDrop)
                ->Unit(benchmark::kMillisecond);
        },
        [] { sharedProfilePage().reset(); });
}
