// links: vellumora_ui vellumora_uiplugin native_lib_app_obj Qt6::Quick
// The settings page over the real core in bridge mode, in French, in a 1280 × 800 window
// (software rendering, offscreen), with every group open and every row the store can show:
//   - the search over every setting per keystroke (the index alone);
//   - a keystroke to the page's next frame;
//   - the page load, and the page's first frame once the load is in;
//   - a preset from its tap to the page's frame after its last setter.
// A summary against the targets is printed at the end.

#include "app/ui/support/view_scene.h"
#include "fixtures/no_settings_link.h"
#include "fixtures/quick_bench_main.h"
#include "fixtures/run_to_end.h"

#include "platform/secure_store/in_memory_secure_store.h"
#include "platform/url_launcher.h"
#include "providers/hub_directory_provider.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"
#include "services/hub/city_repository.h"
#include "services/hub/hub_city_data_source.h"
#include "services/preference_store.h"
#include "services/translation_service.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/route_page.h"
#include "ui/settings/modules/loan_settings_editor.h"
#include "ui/settings/modules/search_sources_editor.h"
#include "ui/settings/page/settings_controller.h"
#include "ui/theme/theme.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;

namespace {

struct Figures
{
    double filterMs = 0, keystrokeFrameMs = 0, keystrokeFrameMaxMs = 0, loadMs = 0,
           firstFrameMs = 0, presetMs = 0;
} g_figures;

// French words as a user types them, one letter at a time, and back.
const QStringList& keystrokes()
{
    static const QStringList texts = {"p",  "pr",  "prê", "prêt", "prê", "pr", "p",   "j",
                                      "je", "jeu", "je",  "j",    "s",   "sa", "sau", "sa"};
    return texts;
}

// One core on a fresh library, the settings in French with every conditional row's condition
// on, and the page's view.
class Page
{
public:
    Page()
        : prefs_(dir_.filePath("preferences.json")),
          settings_(prefs_, AppLocale{"fr", {}}, std::make_unique<bench::NoSettingsLink>())
    {
        runToEnd([]() -> QCoro::Task<bool> {
            co_await TranslationService::loadTranslations();
            co_return true;
        }());
        runToEnd(native::initBackend(dir_.filePath("vellumora.db").toStdString()));
        const int port = runToEnd(FfiService::instance().startServer(0)).value_or(0);
        ApiService::setHttpPort(port);
        api_ = std::make_unique<ApiService>(AuthService(),
                                            QString::fromLatin1(ApiService::kFfiBaseUrl), true);
        directory_ = std::make_unique<HubDirectoryProvider>(*api_, FfiService::instance(), prefs_);
        runToEnd([](ThemeProvider& s) -> QCoro::Task<bool> {
            co_await s.loadSettings();
            co_await s.setNetworkDiscoveryEnabled(true);
            co_await s.setCollectionsEnabled(true);
            co_await s.setMcpEnabled(true);
            co_await s.setOperationLogViewerEnabled(true);
            co_return true;
        }(settings_));
        prefs_.setBool(QString::fromLatin1(SearchSourcesEditor::kAdvancedKey), true);
        Theme::loadFonts();
        scene_ = std::make_unique<testing::ViewScene>(settings_);
    }
    ~Page()
    {
        window_.reset();
        page_.reset();
        scene_.reset();
    }

    SettingsController& controller() { return *controller_; }
    const std::string& error() const { return error_; }
    // Milliseconds until the window's next frame.
    double nextFrameMs() { return msToNextFrame(window_.get()); }

    // A new page in a window, its load under way, every group opened; false when it does not
    // load. `loadMs` and `frameMs` take the load's time and the time from its end to the frame.
    bool open(double& loadMs, double& frameMs)
    {
        window_.reset();
        page_.reset(); // and its controller
        SettingsController::Services services{settings_,
                                              *api_,
                                              FfiService::instance(),
                                              prefs_,
                                              snacks_,
                                              UrlLauncher::instance(),
                                              *directory_,
                                              cities_,
                                              nullptr,
                                              {},
                                              {},
                                              {},
                                              [](QString) { return true; },
                                              &hierarchical_,
                                              QStringLiteral("0.1.0 (1)")};
        controller_ = new SettingsController(std::move(services));
        for (const auto& group : controller_->search().groups())
            controller_->setGroupExpanded(group.id, true);
        RoutePage::Contents contents;
        contents.screen = QStringLiteral("SettingsScreen");
        page_ = std::make_unique<RoutePage>(contents);
        page_->setController(controller_);
        QString error;
        window_ = scene_->showPage("SettingsScreen", page_.get(),
                                   QUrl::fromLocalFile(dir_.filePath("S.qml")), error);
        if (!window_) {
            error_ = error.toStdString();
            return false;
        }
        window_->resize(1280, 800);
        nextFrameMs(); // the spinner
        QElapsedTimer clock;
        clock.start();
        QEventLoop loaded;
        QObject::connect(controller_, &SettingsController::fetched, &loaded, &QEventLoop::quit);
        controller_->start();
        if (controller_->loading())
            loaded.exec();
        loadMs = double(clock.nsecsElapsed()) / 1e6;
        frameMs = nextFrameMs();
        // The loan card comes with its own load; wait for it too before measuring anything else.
        while (!controller_->loans()->loaded())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            5);
        nextFrameMs();
        return true;
    }

private:
    QTemporaryDir dir_;
    PreferenceStore prefs_;
    ThemeProvider settings_;
    std::unique_ptr<ApiService> api_;
    std::unique_ptr<HubDirectoryProvider> directory_;
    // Cities from a hub that does not answer: nothing is downloaded.
    CityRepository cities_{
        std::make_shared<HubCityDataSource>([] { return QStringLiteral("http://127.0.0.1:9"); })};
    SnackBarHost snacks_;
    bool hierarchical_ = true;
    std::unique_ptr<testing::ViewScene> scene_;
    std::unique_ptr<RoutePage> page_;
    // Owned by the page.
    SettingsController* controller_ = nullptr;
    std::unique_ptr<QQuickWindow> window_;
    std::string error_;
};

// The page of the whole run; gone before the application object (main drops it).
std::unique_ptr<Page>& sharedPage()
{
    static std::unique_ptr<Page> shared;
    return shared;
}

Page& page()
{
    std::unique_ptr<Page>& shared = sharedPage();
    if (!shared) {
        shared = std::make_unique<Page>();
        double load = 0;
        double frame = 0;
        shared->open(load, frame);
    }
    return *shared;
}

// The run's page; null, the benchmark skipped, when it did not load.
Page* loadedPage(benchmark::State& state)
{
    Page& p = page();
    if (!p.error().empty()) {
        state.SkipWithError(p.error().c_str());
        return nullptr;
    }
    return &p;
}

// Types the keystrokes once an iteration, timing `type` for each; `endRound` follows each round,
// timed with the iteration but not with a keystroke.
struct Keystrokes
{
    double meanMs = 0;
    double slowestMs = 0;
};
template <class Type, class EndRound>
Keystrokes typeEachIteration(benchmark::State& state, Type type, EndRound endRound)
{
    double total = 0;
    double slowest = 0;
    std::int64_t strokes = 0;
    for (auto _ : state) {
        for (const QString& text : keystrokes()) {
            QElapsedTimer clock;
            clock.start();
            type(text);
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            total += ms;
            slowest = std::max(slowest, ms);
            ++strokes;
        }
        endRound();
    }
    return {total / double(std::max<std::int64_t>(1, strokes)), slowest};
}

// The search alone: every group's and every row's keys against the typed text.
void filterPerKeystroke(benchmark::State& state)
{
    std::vector<SettingsSearchIndex::Group> groups = SettingsSearchIndex::pageGroups();
    for (auto& group : groups)
        group.built = true; // every group, those still to come included
    SettingsSearchIndex index(groups);
    const AppLocale french{QStringLiteral("fr"), {}};
    index.setLanguage(
        "fr", [french](const QString& key) { return TranslationService::translate(french, key); });
    index.setQuery("x"); // the texts are read once per language, before the first keystroke
    for (const auto& group : index.groups())
        benchmark::DoNotOptimize(index.groupShown(group.id));
    int shown = 0;
    const Keystrokes typed = typeEachIteration(
        state,
        [&](const QString& text) {
            index.setQuery(text);
            for (const auto& group : index.groups())
                shown += index.groupShown(group.id) ? 1 : 0;
            shown += index.matches(SettingsSearchIndex::moduleSearchKeys()) ? 1 : 0;
        },
        [] {});
    benchmark::DoNotOptimize(shown);
    g_figures.filterMs = typed.meanMs;
    state.counters["msPerKeystroke"] = g_figures.filterMs;
}

void keystrokeToFrame(benchmark::State& state)
{
    Page* p = loadedPage(state);
    if (!p)
        return;
    const Keystrokes typed = typeEachIteration(
        state,
        [p](const QString& text) {
            p->controller().setQuery(text);
            p->nextFrameMs();
        },
        [p] {
            p->controller().setQuery(QString());
            p->nextFrameMs();
        });
    g_figures.keystrokeFrameMaxMs = std::max(g_figures.keystrokeFrameMaxMs, typed.slowestMs);
    g_figures.keystrokeFrameMs = typed.meanMs;
    state.counters["msPerKeystroke"] = g_figures.keystrokeFrameMs;
}

void loadAndFirstFrame(benchmark::State& state)
{
    Page& p = page();
    double load = 0;
    double frame = 0;
    for (auto _ : state) {
        double l = 0;
        double f = 0;
        if (!p.open(l, f)) {
            state.SkipWithError(p.error().c_str());
            return;
        }
        load += l;
        frame += f;
    }
    g_figures.loadMs = load / double(state.iterations());
    g_figures.firstFrameMs = frame / double(state.iterations());
    state.counters["loadMs"] = g_figures.loadMs;
    state.counters["firstFrameMs"] = g_figures.firstFrameMs;
}

void presetToLastFrame(benchmark::State& state)
{
    Page* p = loadedPage(state);
    if (!p)
        return;
    double total = 0;
    bool reader = false;
    for (auto _ : state) {
        reader = !reader;
        QElapsedTimer clock;
        clock.start();
        runToEnd([](SettingsController& c, bool r) -> QCoro::Task<bool> {
            co_await c.applyPresetNow(r ? QStringLiteral("reader") : QStringLiteral("bookseller"));
            co_return true;
        }(p->controller(), reader));
        p->nextFrameMs();
        total += double(clock.nsecsElapsed()) / 1e6;
    }
    g_figures.presetMs = total / double(state.iterations());
    state.counters["ms"] = g_figures.presetMs;
}

BENCHMARK(filterPerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(keystrokeToFrame)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(loadAndFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(presetToLastFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

void printSummary()
{
    const Figures& f = g_figures;
    std::printf("\nSettings page (French, every group open, software renderer):\n");
    std::printf("  search per keystroke         %8.4f ms   (target <= 1 ms)\n", f.filterMs);
    std::printf("  keystroke to next frame      %8.2f ms   (target <= 16 ms; slowest %.2f ms)\n",
                f.keystrokeFrameMs, f.keystrokeFrameMaxMs);
    std::printf("  page load                    %8.2f ms\n", f.loadMs);
    std::printf("  first frame after the load   %8.2f ms   (target <= 200 ms)\n", f.firstFrameMs);
    std::printf("  preset to its last frame     %8.2f ms   (target <= 300 ms)\n", f.presetMs);
}

} // namespace

int main(int argc, char** argv)
{
    return runCoreQuickBenchmarks(argc, argv, {}, [] {
        sharedPage().reset();
        printSummary();
    });
}
