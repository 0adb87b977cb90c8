// links: vellumora_ui native_lib_app_obj vellumora_hub_service
// The network and directory groups of the settings page over the real core in bridge mode and a
// hub on loopback in this process:
//   - the peer cover cache's usage read over 20,000 cached files (the walk runs on the thread
//     pool; the longest pause of the event loop meanwhile is reported, target <= 16 ms);
//   - the country sheet narrowing its list at each keystroke (French names, target <= 2 ms);
//   - the first listing of a library of 100,000 books: registration and catalogue push to the hub
//     (target <= 3 s), with the longest pause of the event loop meanwhile.
// Targets: usage walk <= 100 ms, keystroke <= 2 ms, first listing <= 3 s.

#include "fixtures/catalogue_fill.h"
#include "fixtures/no_settings_link.h"
#include "fixtures/quick_bench_main.h"
#include "fixtures/run_to_end.h"
#include "fixtures/stall_meter.h"

#include "hub/hub_server.h"
#include "platform/secure_store/in_memory_secure_store.h"
#include "providers/hub_directory_provider.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"
#include "services/covers/cover_disk_cache.h"
#include "services/covers/peer_book_cover_cache_manager.h"
#include "services/env_config.h"
#include "services/preference_store.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/network/location/country_picker_controller.h"
#include "ui/settings/network/directory_settings_controller.h"
#include "ui/settings/network/network_settings_controller.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace vellumora;

namespace {

constexpr int kCoverFiles = 20000;
constexpr int kBooks = 100000;

double msSince(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// The core on a library of 100k books, a hub on loopback, and the directory's state, built once.
class Library
{
public:
    Library()
        : prefs_(dir_.filePath("preferences.json")),
          settings_(prefs_, AppLocale{"fr", {}}, std::make_unique<bench::NoSettingsLink>())
    {
        bench::fillCatalogue(dir_.filePath("vellumora.db").toStdString(), kBooks);
        hub::HubServerOptions options;
        options.databasePath = dir_.filePath("hub.db").toStdString();
        hub_ = std::make_unique<hub::HubServer>(std::move(options));
        hub_->bind("127.0.0.1", 0);
        hub_->start();
        const QString hubUrl = QStringLiteral("http://127.0.0.1:%1").arg(hub_->port());
        EnvConfig::setValuesForTests({{"HUB_URL", hubUrl}});
        runToEnd([](QString file, QString hub) -> QCoro::Task<bool> {
            co_await native::initBackend(file.toStdString());
            co_await native::setHubUrlFfi(hub.toStdString());
            co_return true;
        }(dir_.filePath("vellumora.db"), hubUrl));
        const int port = runToEnd(FfiService::instance().startServer(0)).value_or(0);
        ApiService::setHttpPort(port);
        api_ = std::make_unique<ApiService>(AuthService(),
                                            QString::fromLatin1(ApiService::kFfiBaseUrl), true);
        runToEnd([](ThemeProvider& s) -> QCoro::Task<bool> {
            co_await s.loadSettings();
            co_return true;
        }(settings_));
        prefs_.setString("libraryName", "Moulin des Livres");
        directory_ = std::make_unique<HubDirectoryProvider>(*api_, FfiService::instance(), prefs_);
        directory_->setHubEnabled(true);
        // Every confirmation is answered yes.
        QObject::connect(&prompts_, &ViewPrompts::requested, &prompts_, [this](int serial) {
            QTimer::singleShot(0, &prompts_, [this, serial] { prompts_.answer(serial, true); });
        });
        section_ =
            std::make_unique<DirectorySettingsController>(DirectorySettingsController::Services{
                settings_, *directory_, FfiService::instance(), snacks_, prompts_, {}});
    }
    ~Library()
    {
        section_.reset();
        directory_.reset();
        hub_.reset();
    }

    DirectorySettingsController& section() { return *section_; }
    HubDirectoryProvider& directory() { return *directory_; }

private:
    QTemporaryDir dir_;
    PreferenceStore prefs_;
    ThemeProvider settings_;
    std::unique_ptr<hub::HubServer> hub_;
    std::unique_ptr<ApiService> api_;
    std::unique_ptr<HubDirectoryProvider> directory_;
    SnackBarHost snacks_;
    ViewPrompts prompts_;
    std::unique_ptr<DirectorySettingsController> section_;
};

Library& library()
{
    static Library instance;
    return instance;
}

void BM_CoverUsageWalk(benchmark::State& state)
{
    // The process's cover cache folder, in a temporary folder of its own.
    static QTemporaryDir temporary;
    CoverDiskCache::setTemporaryDirectory(temporary.path());
    const QString folder = PeerBookCoverCacheManager::cacheDirectory();
    QDir().mkpath(folder);
    if (QDir(folder).entryList(QDir::Files).size() < kCoverFiles) {
        const QByteArray jpeg(12000, 'j');
        for (int i = 0; i < kCoverFiles; ++i) {
            QFile file(folder + QStringLiteral("/%1.jpg").arg(i));
            file.open(QIODevice::WriteOnly);
            file.write(jpeg);
        }
    }
    HubDirectoryProvider& directory = library().directory();
    PreferenceStore prefs(temporary.filePath("walk.json"));
    ThemeProvider settings(prefs, AppLocale{"en", {}}, std::make_unique<bench::NoSettingsLink>());
    ApiService api(AuthService(), QStringLiteral("http://127.0.0.1:9"));
    SnackBarHost snacks;
    ViewPrompts prompts;
    NetworkSettingsController group(NetworkSettingsController::Services{
        settings, api, directory, prefs, snacks, prompts, [] { return 0; }, {}, {}});
    double stall = 0;
    for (auto _ : state) {
        bench::StallMeter meter;
        QElapsedTimer clock;
        clock.start();
        runToEnd([](NetworkSettingsController& g) -> QCoro::Task<bool> {
            co_await g.readCoverUsage();
            co_return true;
        }(group));
        state.SetIterationTime(msSince(clock) / 1000.0);
        stall = std::max(stall, meter.longestMs());
        if (!group.coverUsageBytes() || *group.coverUsageBytes() != qint64(kCoverFiles) * 12000)
            state.SkipWithError("wrong size");
    }
    state.counters["longest_stall_ms"] = stall;
}
BENCHMARK(BM_CoverUsageWalk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CountrySearchKeystroke(benchmark::State& state)
{
    CountryPickerController sheet(QStringLiteral("fr"), QStringLiteral("FR"));
    const QStringList typed{"a",      "al",      "all",      "alle",      "allem",
                            "allema", "allemag", "allemagn", "allemagne", ""};
    int next = 0;
    for (auto _ : state) {
        sheet.setQuery(typed[next]);
        benchmark::DoNotOptimize(sheet.rowCount());
        next = (next + 1) % int(typed.size());
    }
}
BENCHMARK(BM_CountrySearchKeystroke)->Unit(benchmark::kMicrosecond);

void BM_FirstListing100kBooks(benchmark::State& state)
{
    Library& lib = library();
    int pushed = -1;
    QObject::connect(&lib.directory(), &HubDirectoryProvider::catalogPushed, &lib.directory(),
                     [&pushed](int count) { pushed = count; });
    double stall = 0;
    for (auto _ : state) {
        // Each round starts unlisted, so the listing registers and pushes the whole catalogue.
        if (lib.section().listed())
            runToEnd([](DirectorySettingsController& s) -> QCoro::Task<bool> {
                co_await s.toggleListing(false);
                co_return true;
            }(lib.section()));
        bench::StallMeter meter;
        QElapsedTimer clock;
        clock.start();
        runToEnd([](DirectorySettingsController& s) -> QCoro::Task<bool> {
            co_await s.toggleListing(true);
            co_return true;
        }(lib.section()));
        state.SetIterationTime(msSince(clock) / 1000.0);
        stall = std::max(stall, meter.longestMs());
        if (!lib.section().listed())
            state.SkipWithError("not listed");
    }
    state.counters["longest_stall_ms"] = stall;
    state.counters["books_pushed"] = pushed;
}
BENCHMARK(BM_FirstListing100kBooks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return runCoreQuickBenchmarks(argc, argv, {});
}
