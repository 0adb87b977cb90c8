// links: vellumora_ui native_lib_app_obj
// Restoring backup archives of a 100k-book library as the application does, through the restore
// service: reading an archive's manifest; a replace restore of the archive with its covers
// (~3.5 GB) beside a plain copy of the archive's bytes, with the resident memory it added and
// the event loop's longest stall; a merge of the archive without covers into a 100k library; the
// rollback of the database the core kept; and the archive sheet's refresh (11 archives and the
// rollback points). From the settings, each in a fresh process as a user meets it: the catalogue's
// JSON restore (the confirmation and the file answered, until its message shows) and the full
// backup without covers (the form and the file answered), with the longest stall and the peak of
// resident memory; min / median / max of the processes (VELLUMORA_FRESH_RUNS, 5 by default) and
// the load average are printed at the end. The library and covers are those of
// backup_scheduler_bench (made there once); the disk is flushed before each timed run, so that one
// run's writes are not paid by the next; everything made here is removed at the end.

#include "backup/settings_backup_actions.h"
#include "fixtures/fresh_process.h"
#include "fixtures/open_library.h"
#include "fixtures/stall_meter.h"

#include "services/backup/restore_service.h"
#include "services/preference_store.h"
#include "src/native/api/core_backup.h"
#include "ui/backup/auto_backup/auto_backup_archive_list.h"
#include "utils/secret_wipe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <SQLiteCpp/Database.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <fcntl.h>
#include <unistd.h>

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

// The archives of the library, each made when a benchmark first needs it: with its covers
// (gigabytes) and without.
fs::path archiveOf(bool withCovers)
{
    static std::map<bool, fs::path> made;
    if (const auto it = made.find(withCovers); it != made.end())
        return it->second;
    const fs::path source = work() / "source.db";
    copyLibrary(source);
    openDatabase(source);
    fs::create_directories(work() / "no-covers");
    const fs::path archive = work() / (withCovers ? "covers.vlbackup" : "plain.vlbackup");
    runToEnd(writeArchive(archive.string(), withCovers
                                                ? (schedulerData() / "covers-100000").string()
                                                : (work() / "no-covers").string()));
    return made[withCovers] = archive;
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
// The core first lets go of the previous copy (it keeps a library open while asked for the same
// path again): else it would hold the replaced file, and the merge's connection, the only one on
// the new file, would copy the log into it as it closes, which no user's merge does.
std::unique_ptr<RestoreService> freshLibrary(const fs::path& live, const fs::path& covers)
{
    openDatabase(work() / "between-runs.db");
    copyLibrary(live);
    openDatabase(live);
    auto service = serviceOver(live, covers);
    service->takeSecret(kSecret);
    return service;
}

void readManifest(benchmark::State& state)
{
    const std::string archive = archiveOf(true).string();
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
    const fs::path archive = archiveOf(true);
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
        ::sync();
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
    const fs::path archive = archiveOf(true);
    const fs::path target = work() / "copy.vlbackup";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(target);
        state.ResumeTiming();
        fs::copy_file(archive, target);
    }
    fs::remove(target);
}

// Drops the file's pages from the system's cache, as hours of other work do to a file nobody
// read meanwhile (after a restore the application starts again on the new library).
void forgetCachedPages(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// After a replace restore of the archive without covers, the copy the core kept goes back; its
// pages still in the system's cache, or not.
void rollBack(benchmark::State& state, bool cold)
{
    const fs::path live = work() / "live.db";
    const fs::path covers = work() / "rollback-covers";
    double stall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto service = freshLibrary(live, covers);
        const RestoreOutcome outcome = runInEventLoop(service->restore(
            QString::fromStdString(archiveOf(false).string()), QStringLiteral("replace"), false));
        const auto point = runInEventLoop(service->latestRollback());
        if (!outcome.summary || !point) {
            state.SkipWithError("no rollback point after the restore");
            break;
        }
        ::sync();
        if (cold)
            forgetCachedPages(point->path);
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
    state.counters["load_avg"] = bench::loadAverage();
}

// The archive of another library of 100k books (every book new here): the library with other
// titles and ISBNs.
const fs::path& otherArchive()
{
    static const fs::path made = [] {
        // The core sets SQLite up before its first use in the process, as in the application,
        // which opens no database of its own; this process's own connection below would come
        // first when only the merge runs.
        openDatabase(work() / "between-runs.db");
        const fs::path other = work() / "other.db";
        copyLibrary(other);
        {
            SQLite::Database db(other.string(), SQLite::OPEN_READWRITE);
            db.exec("UPDATE books SET title = title || ', second series', isbn = '979' || "
                    "substr(isbn, 4)");
        }
        openDatabase(other);
        const fs::path archive = work() / "other.vlbackup";
        runToEnd(writeArchive(archive.string(), (work() / "no-covers").string()));
        return archive;
    }();
    return made;
}

// The archive of the library itself (nothing to add), or of another one (every book added).
void mergeRestore(benchmark::State& state, bool another)
{
    const fs::path archive = another ? otherArchive() : archiveOf(false);
    const fs::path live = work() / "live.db";
    const fs::path covers = work() / "merge-covers";
    double stall = 0;
    std::int64_t books = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto service = freshLibrary(live, covers);
        ::sync();
        state.ResumeTiming();
        const RestoreOutcome outcome =
            stalling(service->restore(QString::fromStdString(archive.string()),
                                      QStringLiteral("merge"), false),
                     stall);
        if (!outcome.summary) {
            state.PauseTiming();
            static std::string why;
            why = "the merge failed: " + outcome.error.toStdString();
            state.SkipWithError(why.c_str());
            break;
        }
        books = outcome.summary->booksAfter;
    }
    fs::remove_all(covers);
    state.counters["stall_ms"] = stall;
    state.counters["books_after"] = double(books);
    state.counters["load_avg"] = bench::loadAverage();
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

// ---- from the settings, in fresh processes -------------------------------------------------

constexpr const char* kJsonRestore = "json-restore";
constexpr const char* kFullBackup = "full-backup";

// The catalogue JSON of the library, written once by the settings' export.
const fs::path& catalogueJson()
{
    static const fs::path made = [] {
        const fs::path file = work() / "catalogue.json";
        const fs::path library = work() / "exported.db";
        copyLibrary(library);
        openDatabase(library);
        bench::SettingsBackupActions settings(prefs(), QString());
        settings.answers["saveFile"] =
            bench::SettingsBackupActions::file(QString::fromStdString(file.string()));
        runInEventLoop([](BackupActions& actions) -> QCoro::Task<bool> {
            co_await actions.exportCatalogJson();
            co_return true;
        }(settings.actions()));
        return file;
    }();
    return made;
}

// The fresh process: `--fresh-process <json-restore|full-backup> <library> <file>`: the library
// opened, then the settings' action timed until its message shows.
int settingsActionOnce(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::loadCore())
        return 2;
    const std::string what = argv[2];
    runToEnd(native::initBackend(argv[3]));
    fs::create_directories(work() / "no-covers");
    bench::SettingsBackupActions settings(prefs(),
                                          QString::fromStdString((work() / "no-covers").string()));
    const QString file = QString::fromStdString(argv[4]);
    settings.answers["confirm"] = bench::SettingsBackupActions::yes();
    settings.answers["openFile"] = bench::SettingsBackupActions::file(file);
    settings.answers["saveFile"] = bench::SettingsBackupActions::file(file);
    settings.answers["fullBackup"] = bench::SettingsBackupActions::fullBackupForm(kSecret);
    const double start = bench::monotonicMs();
    double stall = 0;
    stalling(
        [](BackupActions& actions, bool restore) -> QCoro::Task<bool> {
            if (restore)
                co_await actions.restoreCatalogJson();
            else
                co_await actions.runFullBackup();
            co_return true;
        }(settings.actions(), what == kJsonRestore),
        stall);
    const double ms = bench::monotonicMs() - start;
    if (!settings.lastMessage.startsWith(QStringLiteral("success"))) {
        std::fprintf(stderr, "%s failed: %s\n", what.c_str(),
                     settings.lastMessage.toUtf8().constData());
        return 3;
    }
    bench::report("ms", ms);
    bench::report("stall_ms", stall);
    bench::report("rss_peak_MiB", bench::statusMiB("VmHWM"));
    return 0;
}

bench::FreshRuns g_settingsRuns;

void fromTheSettings(benchmark::State& state, std::string what)
{
    const bool restore = what == kJsonRestore;
    const fs::path file = restore ? catalogueJson() : work() / "settings.vlbackup";
    const fs::path live = work() / "settings-live.db";
    g_settingsRuns.runEach(
        state, what,
        [&] {
            copyLibrary(live);
            if (!restore)
                fs::remove(file);
            ::sync();
            return bench::runFresh({what, live.string(), file.string()});
        },
        "ms");
}

} // namespace

int main(int argc, char** argv)
{
    if (bench::isFreshProcess(argc, argv)) {
        if (argc < 5)
            return 2;
        try {
            return settingsActionOnce(argc, argv);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the fresh process failed: %s\n", e.what());
            return 1;
        }
    }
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
    for (const bool another : {false, true})
        benchmark::RegisterBenchmark(another ? "MergeRestore/100000/another-library"
                                             : "MergeRestore/100000/same-library",
                                     mergeRestore, another)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    for (const bool cold : {false, true})
        benchmark::RegisterBenchmark(cold ? "RollBack/100000/point-not-cached"
                                          : "RollBack/100000/point-cached",
                                     rollBack, cold)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::RegisterBenchmark("SheetRefresh/11", sheetRefresh)->Unit(benchmark::kMillisecond);
    const std::pair<const char*, const char*> settingsActions[] = {
        {kJsonRestore, "catalogue JSON restore from the settings, 100k books"},
        {kFullBackup, "full backup from the settings, 100k books, no covers"}};
    for (const auto& [what, title] : settingsActions)
        benchmark::RegisterBenchmark((std::string("FromTheSettings/") + what + "/100000").c_str(),
                                     fromTheSettings, std::string(what))
            ->Iterations(bench::freshRuns())
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [what, title] : settingsActions)
        g_settingsRuns.print(what, title);
    benchmark::Shutdown();
    fs::remove_all(work());
    return 0;
}
