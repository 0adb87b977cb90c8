// links: vellumora_ui vellumora_uiplugin Qt6::Quick
// The celebration overlays per frame: evaluating a timeline with its particles (the goal's 72
// fireworks, the badge's 50 confetti, the level-up's 22 sparks, the book's 12 stars and the
// cover's turn), and one offscreen frame (software renderer) with all six overlays stacked,
// counting the paints of each particle field per frame ("paintsPerField", 1 when each field is
// painted once).
#include "app/support/manual_frame_clock.h"
#include "app/ui/support/view_scene.h"
#include "fixtures/no_settings_link.h"
#include "fixtures/quick_bench_main.h"
#include "fixtures/scratch_settings.h"
#include "platform/timer_scheduler.h"
#include "providers/theme_provider.h"
#include "services/preference_store.h"
#include "ui/gamification/animation/particle_field.h"
#include "ui/gamification/celebrations/celebration_service.h"
#include "ui/gamification/celebrations/overlay_host.h"
#include "ui/gamification/overlays/badge_unlock_overlay.h"
#include "ui/gamification/overlays/book_complete_overlay.h"
#include "ui/gamification/overlays/goal_reached_overlay.h"
#include "ui/gamification/overlays/level_up_overlay.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;

namespace {

const QSizeF kLayer(1280, 800);

// Evaluates an overlay frame by frame (16 ms apart) across its whole timeline, with particles;
// when it ended, a fresh one (made outside the timing) plays again. `extra` adds what a frame
// reads beside the particles.
template <typename Make, typename Extra>
void evaluateFrames(benchmark::State& state, Make make, Extra extra)
{
    testing::ManualFrameClock clock;
    auto overlay = make(clock);
    overlay->start();
    double t = clock.nowMs();
    for (auto _ : state) {
        if (overlay->timeline().finished()) {
            state.PauseTiming();
            overlay = make(clock);
            overlay->start();
            state.ResumeTiming();
        }
        t += 16;
        overlay->advanceTo(t);
        overlay->layoutParticles(kLayer);
        benchmark::DoNotOptimize(overlay->particles().data());
        extra(*overlay);
    }
    state.counters["particles"] = double(overlay->particles().size());
}

template <typename Make> void evaluateFrames(benchmark::State& state, Make make)
{
    evaluateFrames(state, make, [](auto&) {});
}

void BM_GoalFrame(benchmark::State& state)
{
    evaluateFrames(state, [](FrameClock& clock) {
        return std::make_unique<GoalReachedOverlay>(clock, QStringLiteral("Goal!"),
                                                    QStringLiteral("25"), 1u);
    });
}
BENCHMARK(BM_GoalFrame)->Unit(benchmark::kMicrosecond);

void BM_BadgeFrame(benchmark::State& state)
{
    evaluateFrames(state, [](FrameClock& clock) {
        return std::make_unique<BadgeUnlockOverlay>(
            clock, QStringLiteral("assets/images/badges/bibliophile.svg"), QColor("#FF9800"),
            QStringLiteral("Bibliophile"), QStringLiteral("New badge"), 1u);
    });
}
BENCHMARK(BM_BadgeFrame)->Unit(benchmark::kMicrosecond);

void BM_LevelUpFrame(benchmark::State& state)
{
    evaluateFrames(state, [](FrameClock& clock) {
        return std::make_unique<LevelUpOverlay>(
            clock, LevelUpOverlay::Texts{"LEVEL UP", "Bronze", "Reader"}, 3, QColor("#C17A3F"),
            QStringLiteral("menu_book"), 1u);
    });
}
BENCHMARK(BM_LevelUpFrame)->Unit(benchmark::kMicrosecond);

// The stars and the cover's turn.
void BM_BookCompleteFrame(benchmark::State& state)
{
    evaluateFrames(
        state,
        [](FrameClock& clock) {
            return std::make_unique<BookCompleteOverlay>(clock, QStringLiteral("The Great Gatsby"),
                                                         50, QStringLiteral("Book Complete!"), 1u);
        },
        [](BookCompleteOverlay& book) { benchmark::DoNotOptimize(book.coverTransform()); });
}
BENCHMARK(BM_BookCompleteFrame)->Unit(benchmark::kMicrosecond);

const char* const kWindow = R"(
import QtQuick
import QtQuick.Controls
import Vellumora.Ui
ApplicationWindow {
    id: win
    width: 1280; height: 800; visible: true
    color: Theme.pageBackground
    required property CelebrationService celebrations
    OverlayLayer { anchors.fill: parent; host: win.celebrations.pageLayer }
    OverlayLayer { anchors.fill: parent; host: win.celebrations.rootLayer }
})";

class NoTimers : public TimerScheduler
{
public:
    Id start(std::chrono::milliseconds, std::function<void()>) override { return ++last_; }
    void cancel(Id) override {}

private:
    Id last_ = 0;
};

// All six overlays stacked in a window; each iteration moves the clock one frame and waits for
// that frame to be drawn.
void BM_SixOverlaysFrame(benchmark::State& state)
{
    bench::ScratchSettings scratch;
    testing::ViewScene view(scratch.settings());
    NoTimers timers;
    CelebrationService service(timers, [](const QString& key) { return key; });
    auto frames = std::make_unique<testing::ManualFrameClock>();
    testing::ManualFrameClock* clock = frames.get();
    service.replaceClock(std::move(frames));

    QQmlComponent component(view.engine());
    component.setData(kWindow, QUrl::fromLocalFile(scratch.filePath("Window.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(
        component.createWithInitialProperties({{"celebrations", QVariant::fromValue(&service)}})));
    if (!window) {
        state.SkipWithError(component.errorString().toStdString().c_str());
        return;
    }
    auto nextFrame = [&] { waitForNextFrame(window.get()); };
    nextFrame();

    using Nav = CelebrationService::Navigator;
    auto showAll = [&] {
        service.showAchievementPop(Nav::Page, QStringLiteral("First book"));
        service.showPlusOne(Nav::Page);
        service.showGoalReached(Nav::Page, 25, QStringLiteral("Goal reached!"));
        service.showBookComplete(Nav::Page, QStringLiteral("The Great Gatsby"), 50);
        service.showLevelUp(QStringLiteral("Bronze"), 3, QColor("#C17A3F"),
                            QStringLiteral("menu_book"), QStringLiteral("Reader"));
        service.showBadgeUnlock(QStringLiteral("Bibliophile"), QStringLiteral("New badge"));
    };
    showAll();
    nextFrame();
    nextFrame();

    // Every overlay still plays within the pill's 1,200 ms; then the six start again.
    auto restart = [&] {
        for (OverlayHost* layer : {&service.pageLayer(), &service.rootLayer()}) {
            layer->unmount();
            layer->mount();
        }
        showAll();
        nextFrame();
    };
    auto particleFields = [&] {
        return testing::ViewScene::itemsOfType<ParticleField>(window->contentItem());
    };
    double shownAt = clock->nowMs();
    QList<ParticleField*> fields = particleFields();
    qint64 fieldFrames = 0;
    qint64 paints = 0;
    for (auto _ : state) {
        if (clock->nowMs() - shownAt > 1100) {
            state.PauseTiming();
            restart();
            shownAt = clock->nowMs();
            fields = particleFields();
            state.ResumeTiming();
        }
        qint64 before = 0;
        for (ParticleField* f : fields)
            before += f->paints();
        clock->advance(16);
        nextFrame();
        qint64 after = 0;
        for (ParticleField* f : fields)
            after += f->paints();
        paints += after - before;
        // A field whose particles all left the window hides and paints nothing.
        for (ParticleField* f : fields)
            fieldFrames += f->isVisible() ? 1 : 0;
    }
    state.counters["paintsPerField"] = fieldFrames ? double(paints) / double(fieldFrames) : 0;
}
BENCHMARK(BM_SixOverlaysFrame)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char** argv)
{
    // A frame is drawn as soon as it is asked for: without this the platform holds each update
    // request back by 5 ms, which the frame figure would count.
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    return runQuickBenchmarks(argc, argv);
}
