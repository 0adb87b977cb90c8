// links: vellumora_ui native_lib_app_obj
// The settings' rollback tile on a 100k-book library that a replace restore left with a rollback
// point: listing the points for the live database, and putting the point back through the tile
// (confirmation answered, copy and integrity check by the core) with the event loop's longest
// stall while it runs. The machine's load average is printed beside the figures; everything made
// here is removed at the end.

#include "fixtures/no_settings_link.h"
#include "fixtures/open_library.h"
#include "fixtures/stall_meter.h"

#include "providers/theme_provider.h"
#include "services/backup/restore_service.h"
#include "services/preference_store.h"
#include "src/native/api/core_backup.h"
#include "ui/backup/settings_group/rollback_controller.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/secret_wipe.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace vellumora;
namespace fs = std::filesystem;

namespace {

constexpr int kBooks = 100000;
// One passphrase serves both ends: writePlainArchive() seals the archive with it and
// restoredLibrary() hands it to the service, so a change here keeps the two in step.
const QString kRollbackSecret = QStringLiteral("correct horse battery");

// The folder's name is fixed, so the functions here all work in the same place and a run can clear
// what an interrupted one left behind.
const fs::path& rollbackWork()
{
    static const fs::path dir = fs::temp_directory_path() / "vellumora-rollback-restore-bench";
    return dir;
}

// The first field of /proc/loadavg is the one-minute average. Where the file cannot be opened the
// read fails and the value stays 0, so a printed 0 can also mean that the load is unknown.
double oneMinuteLoad()
{
    std::ifstream loadavg("/proc/loadavg");
    double value = 0;
    loadavg >> value;
    return value;
}

// The store is built on the first call, which restoredLibrary() makes after it has emptied and
// recreated the folder, so no prefs.json from an earlier run is there to be read.
PreferenceStore& rollbackPrefs()
{
    static PreferenceStore store(QString::fromStdString((rollbackWork() / "prefs.json").string()));
    return store;
}

// The paths are taken by value, so the coroutine's own frame holds them while the write is
// suspended.
QCoro::Task<bool> writePlainArchive(std::string archive, std::string covers)
{
    protocol::Bytes secret = secretBytes(kRollbackSecret);
    co_await native::writeBackupFfi(archive, secret, "passphrase",
                                    "6a1f0e8e-3c52-4d2e-9b1a-0d7e5c4b3a21", false, "{}", covers);
    // The wipe waits for the write to end, so the secret's bytes stay intact for as long as the
    // core may read them.
    wipeBytes(secret);
    co_return true;
}

// The live library after a replace restore of its own archive: the core keeps the file from
// before it as the rollback point.
struct RestoredLibrary
{
    fs::path live;
    std::unique_ptr<RestoreService> service;
    std::unique_ptr<ThemeProvider> settings;
    ViewPrompts prompts;
    SnackBarHost snackBars;
    // Stays false until the restore has given a summary; both benchmarks skip themselves on it.
    bool ready = false;
};

// Builds the library on the first call and gives the same one afterwards, so the benchmarks share
// a single costly setup. The guard is the service, not ready: a failed restore is not tried again,
// and later callers see ready as false.
RestoredLibrary& restoredLibrary()
{
    static RestoredLibrary library;
    if (library.service)
        return library;
    fs::remove_all(rollbackWork());
    fs::create_directories(rollbackWork() / "covers");
    library.live = rollbackWork() / "vellumora.db";
    // The order matters from here on: the books are written to the file, the core opens it, the
    // archive is taken from it, and the restore then replaces it with that archive.
    bench::fillCatalogue(library.live, kBooks);
    runToEnd(native::initBackend(library.live.string()));
    const fs::path archive = rollbackWork() / "library.vlbackup";
    runToEnd(writePlainArchive(archive.string(), (rollbackWork() / "covers").string()));
    RestoreServiceParts parts = RestoreServiceParts::production(
        QString::fromStdString(library.live.string()),
        QString::fromStdString((rollbackWork() / "covers").string()), [](int) {});
    library.service =
        std::make_unique<RestoreService>(AuthService(), rollbackPrefs(), std::move(parts));
    library.service->attachPage();
    // The passphrase has to be with the service before restore() opens the archive written under
    // it.
    library.service->takeSecret(kRollbackSecret);
    const RestoreOutcome outcome = runInEventLoop(library.service->restore(
        QString::fromStdString(archive.string()), QStringLiteral("replace"), false));
    library.settings = std::make_unique<ThemeProvider>(rollbackPrefs(), AppLocale{"en", "US"},
                                                       std::make_unique<bench::NoSettingsLink>());
    // The tile's confirmation, answered yes.
    QObject::connect(&library.prompts, &ViewPrompts::requested, &library.prompts,
                     [](int serial, const QString&, const QVariantMap&) {
                         // The lambda captures nothing and comes back through restoredLibrary().
                         // By the time a prompt is requested the service is set, so that call
                         // returns at once instead of building again.
                         restoredLibrary().prompts.answer(serial, true);
                     });
    library.ready = outcome.summary.has_value();
    if (!library.ready)
        std::fprintf(stderr, "the restore failed: %s\n", outcome.error.toUtf8().constData());
    return library;
}

// Wraps the refresh in a task that ends with a value for runInEventLoop(). The tile is held by
// reference, so it must outlive the task.
QCoro::Task<bool> refreshed(RollbackController& tile)
{
    co_await tile.refresh();
    co_return true;
}

QCoro::Task<bool> confirmed(RollbackController& tile)
{
    co_await tile.confirmNow();
    co_return true;
}

void listRollbacks(benchmark::State& state)
{
    RestoredLibrary& library = restoredLibrary();
    if (!library.ready) {
        state.SkipWithError("no restored library");
        return;
    }
    const std::string live = library.live.string();
    std::size_t points = 0;
    // points keeps the size of the last listing, which tells how many entries the timed call had
    // to bring back.
    for (auto _ : state)
        points = runInEventLoop(native::listAvailableRollbacksFfi(live)).size();
    state.counters["points"] = double(points);
    state.counters["load_avg"] = oneMinuteLoad();
}

void tileRestore(benchmark::State& state)
{
    RestoredLibrary& library = restoredLibrary();
    if (!library.ready) {
        state.SkipWithError("no restored library");
        return;
    }
    double stall = 0;
    for (auto _ : state) {
        // A new tile is built and refreshed for each iteration with the clock stopped, so the
        // figure covers the confirmation and the restore but not the listing before them.
        state.PauseTiming();
        RollbackController tile(*library.service, library.prompts, library.snackBars,
                                *library.settings);
        runInEventLoop(refreshed(tile));
        // Each iteration works on what the one before left on disk. If no point is offered any
        // more there is nothing to confirm, and the run ends as skipped instead of timing an empty
        // action.
        if (!tile.shown()) {
            state.SkipWithError("no rollback point");
            break;
        }
        state.ResumeTiming();
        // The meter is made after the tile's refresh, so stalls of the preparation do not count.
        bench::StallMeter meter;
        runInEventLoop(confirmed(tile));
        // The worst stall of the whole run is kept: 12, 30 and 9 ms in three iterations report 30.
        stall = std::max(stall, meter.longestMs());
    }
    state.counters["stall_ms"] = stall;
    // Bytes to MiB: a file of 52,428,800 bytes shows as 50.
    state.counters["db_mib"] = double(fs::file_size(library.live)) / (1024.0 * 1024.0);
    state.counters["load_avg"] = oneMinuteLoad();
}

} // namespace

int main(int argc, char** argv)
{
    return bench::runCoreBenchmarks(
        argc, argv,
        [] {
            benchmark::RegisterBenchmark("ListRollbacks/100000", listRollbacks)
                ->Unit(benchmark::kMillisecond);
            // The count is fixed at three, since each iteration is a whole restore. Real time is
            // the measure because work done away from the calling thread would not show in that
            // thread's CPU time.
            benchmark::RegisterBenchmark("TileRestore/100000", tileRestore)
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        },
        [] { fs::remove_all(rollbackWork()); });
}
