// links: vellumora_ui native_lib_app_obj
// Restoring backup archives of a 100k-book library as the application does, through the restore
// service: reading an archive's manifest; a replace restore of the archive with its covers
// (~3.5 GB) beside a plain copy of the archive's bytes, with the resident memory it added and
// the event loop's longest stall; a merge of the archive without covers into a 100k library; the
// rollback of the database the core kept; and the archive sheet's refresh (11 archives and the
// rollback points). The library and covers are those of backup_scheduler_bench (made there
// once); everything made here is removed at the end.

#include "fresh_process.h"
#include "open_library.h"
#include "stall_meter.h"

#include "services/preference_store.h"
#include "services/restore_service.h"
#include "src/native/api/core_backup.h"
#include "ui/backup/auto_backup_archive_list.h"
#include "utils/secret_wipe.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace vellumora;
namespace fs = std::filesystem;

namespace {

// VELLUMORA_BENCH_DATA names the folder of the benchmark data; the temporary folder without it.
fs::path dataRoot()
{
    const char* chosen = std::getenv("VELLUMORA_BENCH_DATA");
    return chosen && *chosen ? fs::path(chosen) : fs::temp_directory_path();
}
const fs::path& schedulerData()
{
    static const fs::path dir = dataRoot() / "vellumora-backup-scheduler-bench";
    return dir;
}
const fs::path& work()
{
    static const fs::path dir = [] {
        fs::path made = dataRoot() / "vellumora-restore-bench";
        fs::create_directories(made);
        return made;
    }();
    return dir;
}

const QString kSecret = QStringLiteral("correct horse battery");

// A copy of the 100k library as the core left it (its write-ahead log with it).
void copyLibrary(const fs::path& to)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(to.string() + suffix);
    const fs::path from = schedulerData() / "books-100000.db";
    for (const char* suffix : {"", "-wal"})
        if (fs::exists(from.string() + suffix))
            fs::copy_file(from.string() + suffix, to.string() + suffix);
}

void openDatabase(const fs::path& file)
{
    runToEnd(native::initBackend(file.string()));
}

QCoro::Task<bool> writeArchive(std::string archive, std::string covers)
{
    protocol::Bytes secret = secretBytes(kSecret);
    co_await native::writeBackupFfi(archive, secret, "passphrase",
                                    "6a1f0e8e-3c52-4d2e-9b1a-0d7e5c4b3a21", false, "{}", covers);
    wipeBytes(secret);
    co_return true;
}

// The two archives of the library: with its covers and without.
struct Archives
{
    fs::path withCovers;
    fs::path withoutCovers;
};
const Archives& archives()
{
    static const Archives made = [] {
        fs::create_directories(work());
        copyLibrary(work() / "source.db");
        openDatabase(work() / "source.db");
        Archives a{work() / "covers.vlbackup", work() / "plain.vlbackup"};
        fs::create_directories(work() / "no-covers");
        runToEnd(writeArchive(a.withCovers.string(), (schedulerData() / "covers-100000").string()));
        runToEnd(writeArchive(a.withoutCovers.string(), (work() / "no-covers").string()));
        return a;
    }();
    return made;
}

PreferenceStore& prefs()
{
    static PreferenceStore store(QString::fromStdString((work() / "prefs.json").string()));
    return store;
}

// The service over the live database `live`, restoring covers into `covers`.
std::unique_ptr<RestoreService> serviceOver(const fs::path& live, const fs::path& covers)
{
    RestoreServiceParts parts = RestoreServiceParts::production(
        QString::fromStdString(live.string()), QString::fromStdString(covers.string()), [](int) {});
    auto service = std::make_unique<RestoreService>(AuthService(), prefs(), std::move(parts));
    service->attachPage(); // the wizard shows the outcome; nothing asks for a restart here
    return service;
}

// A fresh copy of the library opened as the live one, and the service over it holding the secret.
std::unique_ptr<RestoreService> freshLibrary(const fs::path& live, const fs::path& covers)
{
    copyLibrary(live);
    openDatabase(live);
    auto service = serviceOver(live, covers);
    service->takeSecret(kSecret);
    return service;
}

void readManifest(benchmark::State& state)
{
    const std::string archive = archives().withCovers.string();
    for (auto _ : state)
        benchmark::DoNotOptimize(runInEventLoop(native::readManifestFfi(archive)));
}

template <class T> T stalling(QCoro::Task<T> task, double& stallMs)
{
    bench::StallMeter meter;
    T value = runInEventLoop(std::move(task));
    stallMs = meter.longestMs();
    return value;
}

void replaceRestore(benchmark::State& state)
{
    const fs::path archive = archives().withCovers;
    const fs::path live = work() / "live.db";
    const fs::path covers = work() / "restored-covers";
    double stall = 0;
    double rss = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(covers);
        fs::create_directories(covers);
        auto service = freshLibrary(live, covers);
        const double before = bench::statusMiB("VmRSS");
        state.ResumeTiming();
        const RestoreOutcome outcome =
            stalling(service->restore(QString::fromStdString(archive.string()),
                                      QStringLiteral("replace"), false),
                     stall);
        state.PauseTiming();
        rss = bench::statusMiB("VmRSS") - before;
        if (!outcome.summary) {
            static std::string why;
            why = "the restore failed: " + outcome.error.toStdString();
            state.SkipWithError(why.c_str());
            break;
        }
        state.ResumeTiming();
    }
    fs::remove_all(covers); // gigabytes: not kept on the shared disk
    state.counters["archive_MiB"] = double(fs::file_size(archive)) / (1024.0 * 1024.0);
    state.counters["rss_growth_MiB"] = rss;
    state.counters["stall_ms"] = stall;
}

void plainCopy(benchmark::State& state)
{
    const fs::path archive = archives().withCovers;
    const fs::path target = work() / "copy.vlbackup";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(target);
        state.ResumeTiming();
        fs::copy_file(archive, target);
    }
    fs::remove(target);
}

// After a replace restore of the archive without covers, the copy the core kept goes back.
void rollBack(benchmark::State& state)
{
    const fs::path live = work() / "live.db";
    const fs::path covers = work() / "rollback-covers";
    double stall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto service = freshLibrary(live, covers);
        const RestoreOutcome outcome = runInEventLoop(
            service->restore(QString::fromStdString(archives().withoutCovers.string()),
                             QStringLiteral("replace"), false));
        const auto point = runInEventLoop(service->latestRollback());
        if (!outcome.summary || !point) {
            state.SkipWithError("no rollback point after the restore");
            break;
        }
        state.ResumeTiming();
        stalling(
            [](RestoreService& s, QString path) -> QCoro::Task<bool> {
                co_await s.rollBack(path);
                co_return true;
            }(*service, QString::fromStdString(point->path)),
            stall);
    }
    fs::remove_all(covers);
    state.counters["stall_ms"] = stall;
}

void mergeRestore(benchmark::State& state)
{
    const fs::path live = work() / "live.db";
    const fs::path covers = work() / "merge-covers";
    double stall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto service = freshLibrary(live, covers);
        state.ResumeTiming();
        const RestoreOutcome outcome =
            stalling(service->restore(QString::fromStdString(archives().withoutCovers.string()),
                                      QStringLiteral("merge"), false),
                     stall);
        if (!outcome.summary) {
            state.PauseTiming();
            static std::string why;
            why = "the merge failed: " + outcome.error.toStdString();
            state.SkipWithError(why.c_str());
            break;
        }
    }
    fs::remove_all(covers);
    state.counters["stall_ms"] = stall;
}

// What the archive sheet does when it opens: list the folder, ask for the rollback points.
void sheetRefresh(benchmark::State& state)
{
    const fs::path folder = work() / "backups";
    fs::create_directories(folder);
    for (int day = 1; day <= 11; ++day) {
        char name[64];
        std::snprintf(name, sizeof name, "vellumora-auto-202503%02d-0300.vlbackup", day);
        std::ofstream(folder / name) << "archive";
    }
    const fs::path live = work() / "live.db";
    auto service = serviceOver(live, work() / "sheet-covers");
    const QString dir = QString::fromStdString(folder.string());
    for (auto _ : state) {
        benchmark::DoNotOptimize(scanAutoBackupArchives(dir));
        benchmark::DoNotOptimize(runInEventLoop(service->latestRollback()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::loadCore())
        return 1;
    if (!fs::exists(schedulerData() / "books-100000.db") ||
        !fs::exists(schedulerData() / "covers-100000" / ".complete")) {
        std::fprintf(stderr,
                     "run backup_scheduler_bench first: it makes the 100k library and "
                     "its covers in %s\n",
                     schedulerData().string().c_str());
        return 1;
    }
    benchmark::RegisterBenchmark("ReadManifest/100000", readManifest)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReplaceRestore/100000/covers", replaceRestore)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("PlainCopyOfTheArchive/100000/covers", plainCopy)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("MergeRestore/100000", mergeRestore)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("RollBack/100000", rollBack)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("SheetRefresh/11", sheetRefresh)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(work());
    return 0;
}
