// links: vellumora_ui vellumora_uiplugin Qt6::Quick
// A change of theme on a page that shows 200 book tiles: the time from the settings setter to the
// next frame drawn, alternating the dark and the default theme (software rendering, offscreen),
// beside the cost of repainting the same page without any re-binding and of an empty frame.
#include "app/ui/support/view_scene.h"
#include "fixtures/quick_bench_main.h"
#include "fixtures/scratch_settings.h"
#include "providers/theme_provider.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;

namespace {

const char* const kPage = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vellumora.Ui
ApplicationWindow {
    width: 1600; height: 1200; visible: true
    color: Theme.pageBackground
    font: Theme.font
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.primary
    Flow {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8
        Repeater {
            model: 200
            ThemeCard {
                width: 90; height: 80
                Rectangle {
                    x: 6; y: 6; width: 24; height: 36; radius: 3
                    color: Qt.hsla((index * 37 % 360) / 360, 0.45, Theme.dark ? 0.35 : 0.6, 1)
                }
                MaterialIcon { x: 60; y: 6; name: "menu_book"; size: 18 }
                ThemedLabel {
                    x: 6; y: 46; width: 78; role: "titleSmall"; elide: Text.ElideRight
                    text: "Book " + index
                }
                ThemedLabel {
                    x: 6; y: 62; width: 78; role: "bodySmall"; elide: Text.ElideRight
                    text: "Author " + index
                }
            }
        }
    }
})";

enum class Change {
    theme,       // the settings setter: re-binding, new text layouts and a full repaint
    repaintOnly, // the window's colour alone: the cost of painting every tile again
    none,        // a frame with nothing to paint
};

void runFrames(benchmark::State& state, Change change)
{
    bench::ScratchSettings scratch;
    ThemeProvider& settings = scratch.settings();
    testing::ViewScene view(settings);
    QQmlComponent component(view.engine());
    component.setData(kPage, QUrl::fromLocalFile(scratch.filePath("Tiles.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        state.SkipWithError(component.errorString().toStdString().c_str());
        return;
    }

    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    // A frame that never comes ends the wait instead of hanging the run.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(2000);
    loop.exec(); // the first frame

    bool dark = false;
    for (auto _ : state) {
        dark = !dark;
        QElapsedTimer timer;
        timer.start();
        if (change == Change::theme)
            settings.setThemeStyle(dark ? QStringLiteral("dark") : QStringLiteral("default"));
        else if (change == Change::repaintOnly)
            window->setColor(dark ? QColor(0x0F, 0x17, 0x2A) : QColor(0xFD, 0xFB, 0xF7));
        window->update();
        guard.start(2000);
        loop.exec();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        guard.stop();
    }
}
void BM_ThemeSwitchToNextFrame(benchmark::State& state)
{
    runFrames(state, Change::theme);
}
void BM_FullRepaintWithoutRebinding(benchmark::State& state)
{
    runFrames(state, Change::repaintOnly);
}
void BM_FrameWithoutChange(benchmark::State& state)
{
    runFrames(state, Change::none);
}
BENCHMARK(BM_ThemeSwitchToNextFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK(BM_FullRepaintWithoutRebinding)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK(BM_FrameWithoutChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char** argv)
{
    return runQuickBenchmarks(argc, argv);
}
