// links: vellumora_ui vellumora_uiplugin Qt6::Quick PkgConfig::HTTPLIB
// The progress card and the avatar editor (software rendering, offscreen): the card's first
// frame with its badges drawn from their vector files, cold and with the drawn pictures kept;
// the editor's first frame with every people section; and a choice in the editor to the next
// frame, counting the preview pictures asked of a loopback image service meanwhile. "createMs"
// is the part spent making the items, before their frame.
#include "app/support/avatar_image_service.h"
#include "app/ui/gamification/gamification_status_samples.h"
#include "app/ui/support/view_scene.h"
#include "fixtures/no_settings_link.h"
#include "fixtures/quick_bench_main.h"
#include "providers/theme_provider.h"
#include "services/preference_store.h"
#include "ui/gamification/avatar/avatar_customizer_controller.h"
#include "ui/gamification/avatar/avatar_options.h"
#include "ui/gamification/badges/badge_image_provider.h"
#include "ui/gamification/progress/summary_card_controller.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;

namespace {

const char* const kWindow = R"(
import QtQuick
import QtQuick.Controls
import Vellumora.Ui
ApplicationWindow {
    width: 1280; height: 1400; visible: true
    color: Theme.pageBackground
    font: Theme.font
})";

const char* const kCard = R"(
import QtQuick
import Vellumora.Ui
GamificationSummaryCard { x: 20; y: 20; width: 1240 }
)";

const char* const kEditor = R"(
import QtQuick
import Vellumora.Ui
AvatarCustomizer { x: 20; y: 20; width: 600; height: 1360 }
)";

// The settings and a window over the views' engine (theme, texts, badge pictures), for one
// benchmark.
class Scene
{
public:
    Scene()
        : prefs_(dir_.filePath("preferences.json")),
          settings_(prefs_, AppLocale{"en", "US"}, std::make_unique<bench::NoSettingsLink>())
    {
        settings_.loadSettings();
        Theme::loadFonts();
        view_ = std::make_unique<testing::ViewScene>(settings_);
        QQmlComponent component(view_->engine());
        component.setData(kWindow, QUrl::fromLocalFile(dir_.filePath("Window.qml")));
        window_.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!window_)
            error_ = component.errorString().toStdString();
        else
            nextFrame();
    }
    ~Scene()
    {
        window_.reset();
        view_.reset();
    }

    const std::string& error() const { return error_; }
    ThemeProvider& settings() { return settings_; }

    // Creates `qml` in the window with the controller; null (and the error) when it fails.
    std::unique_ptr<QQuickItem> place(const char* qml, QObject* controller)
    {
        QQmlComponent component(view_->engine());
        component.setData(qml, QUrl::fromLocalFile(dir_.filePath("Item.qml")));
        std::unique_ptr<QQuickItem> item(
            qobject_cast<QQuickItem*>(component.createWithInitialProperties(
                {{"controller", QVariant::fromValue(controller)}})));
        if (!item) {
            error_ = component.errorString().toStdString();
            return nullptr;
        }
        item->setParentItem(window_->contentItem());
        return item;
    }

    // Waits for the next frame drawn (at most 2 s).
    void nextFrame() { waitForNextFrame(window_.get()); }

    // Places `qml`, waits for its first frame and answers how long that took in seconds; the
    // item stays in `shown`. Negative when it could not be made.
    double firstFrame(const char* qml, QObject* controller, std::unique_ptr<QQuickItem>& shown)
    {
        QElapsedTimer timer;
        timer.start();
        shown = place(qml, controller);
        if (!shown)
            return -1;
        createdMs_ += timer.nsecsElapsed() / 1e6;
        ++created_;
        nextFrame();
        return timer.nsecsElapsed() / 1e9;
    }
    // The mean time spent making the items, before their frame.
    double createMs() const { return created_ ? createdMs_ / created_ : 0; }

    // Lets queued work (image downloads, decoding) run for `ms`.
    static void idle(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

private:
    QTemporaryDir dir_;
    PreferenceStore prefs_;
    ThemeProvider settings_;
    std::unique_ptr<testing::ViewScene> view_;
    std::unique_ptr<QQuickWindow> window_;
    std::string error_;
    double createdMs_ = 0;
    int created_ = 0;
};

void cardFirstFrame(benchmark::State& state, bool cold)
{
    Scene scene;
    SummaryCardController card(scene.settings());
    card.setStatus(testing::sampleCardStatus());
    // The component itself is compiled once per run, as in the application.
    scene.place(kCard, &card).reset();
    for (auto _ : state) {
        if (cold)
            BadgeImageProvider::clearCache();
        std::unique_ptr<QQuickItem> item;
        const double seconds = scene.firstFrame(kCard, &card, item);
        if (seconds < 0) {
            state.SkipWithError(scene.error().c_str());
            return;
        }
        state.SetIterationTime(seconds);
        item.reset();
        scene.nextFrame();
    }
    state.counters["createMs"] = scene.createMs();
}
void BM_CardFirstFrameCold(benchmark::State& state)
{
    cardFirstFrame(state, true);
}
void BM_CardFirstFrameCached(benchmark::State& state)
{
    cardFirstFrame(state, false);
}

void BM_EditorFirstFrameWithEveryPeopleSection(benchmark::State& state)
{
    testing::AvatarImageService service;
    AvatarConfig::setImageServiceBaseUrl(service.base());
    Scene scene;
    const AvatarConfig man = *AvatarOptions::preset("man", QStringLiteral("bench"));
    {
        AvatarCustomizerController warm(scene.settings(), man, nullptr);
        scene.place(kEditor, &warm).reset();
    }
    int sections = 0;
    for (auto _ : state) {
        AvatarCustomizerController editor(scene.settings(), man, nullptr);
        std::unique_ptr<QQuickItem> item;
        const double seconds = scene.firstFrame(kEditor, &editor, item);
        if (seconds < 0) {
            state.SkipWithError(scene.error().c_str());
            return;
        }
        state.SetIterationTime(seconds);
        sections =
            testing::ViewScene::findShown(item.get(), "avatarSections")->property("count").toInt();
        item.reset();
        scene.nextFrame();
    }
    state.counters["sections"] = sections;
    state.counters["createMs"] = scene.createMs();
}

void BM_EditorChoiceToNextFrame(benchmark::State& state)
{
    testing::AvatarImageService service;
    AvatarConfig::setImageServiceBaseUrl(service.base());
    Scene scene;
    const QString seed = QUuid::createUuid().toString(QUuid::WithoutBraces);
    AvatarCustomizerController editor(scene.settings(), *AvatarOptions::preset("man", seed),
                                      nullptr);
    std::unique_ptr<QQuickItem> item;
    if (scene.firstFrame(kEditor, &editor, item) < 0) {
        state.SkipWithError(scene.error().c_str());
        return;
    }
    Scene::idle(500); // the first preview
    const std::size_t before = service.targets().size();
    QQuickItem* mouths = testing::ViewScene::findShown(item.get(), "avatarSection_people.mouth");
    const char* chips[] = {"avatarChip_twinkle", "avatarChip_serious"};
    int turn = 0;
    for (auto _ : state) {
        QQuickItem* chip = testing::ViewScene::findShown(mouths, chips[turn++ % 2]);
        QElapsedTimer timer;
        timer.start();
        QMetaObject::invokeMethod(chip, "clicked");
        scene.nextFrame();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    Scene::idle(int(AvatarCustomizerController::kPreviewSettle.count()) + 500);
    state.counters["previewRequests"] = double(service.targets().size() - before);
    state.counters["mostOpenAtOnce"] = service.mostOpenAtOnce();
}

BENCHMARK(BM_CardFirstFrameCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_CardFirstFrameCached)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_EditorFirstFrameWithEveryPeopleSection)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_EditorChoiceToNextFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

} // namespace

int main(int argc, char** argv)
{
    return runQuickBenchmarks(argc, argv);
}
