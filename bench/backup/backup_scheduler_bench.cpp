// links: vellumora_data native_lib_app_obj
// The automatic backup through the scheduler service, as the application runs it, beside a plain
// copy of the same bytes (the database and the covers) in the same run: libraries of 10k and 100k
// books, with one 20-50 KB cover of random bytes per book (made once, kept in the temporary
// folder) or none. Counters: the archive against the copied bytes (ratio), the resident memory
// the run added (rss_growth_MiB) and the longest stretch the event loop went without turning
// (stall_ms, a 1 ms timer's worst gap). Beside it the rotation's decision over 1,000 names, the
// catalogue's JSON export and restore, and the data reset's deletions: every book of 100k in
// one request, and 300 shelves (30 roots of 9) by their roots.

#include "fixtures/fresh_process.h"
#include "fixtures/open_library.h"

#include "models/books/tag.h"

#include "platform/timer_scheduler.h"
#include "services/backup/backup_rotation_policy.h"
#include "services/backup/backup_scheduler_service.h"
#include "services/catalogue/book_batch_delete.h"
#include "services/preference_store.h"
#include "utils/covers/cover_source.h"

#include <QElapsedTimer>
#include <QTimeZone>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <random>

using namespace vellumora;
namespace fs = std::filesystem;

namespace {

// VELLUMORA_BENCH_DATA names the folder of the benchmark's data (gigabytes with the covers);
// the temporary folder without it.
const fs::path& root()
{
    static const fs::path dir = [] {
        const char* chosen = std::getenv("VELLUMORA_BENCH_DATA");
        const fs::path base = chosen && *chosen ? fs::path(chosen) : fs::temp_directory_path();
        return base / "vellumora-backup-scheduler-bench";
    }();
    return dir;
}

// One cover per book, 20-50 KB of random bytes, written once and kept between runs.
fs::path covers(int count)
{
    const fs::path dir = root() / ("covers-" + std::to_string(count));
    const fs::path done = dir / ".complete";
    if (fs::exists(done))
        return dir;
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::mt19937_64 random(count);
    std::vector<char> bytes(50 * 1024);
    for (int i = 1; i <= count; ++i) {
        const std::size_t size = 20 * 1024 + random() % (30 * 1024);
        for (std::size_t at = 0; at < size; at += 8) {
            const std::uint64_t word = random();
            std::memcpy(bytes.data() + at, &word, std::min<std::size_t>(8, size - at));
        }
        std::ofstream(dir / (std::to_string(i) + ".jpg"), std::ios::binary)
            .write(bytes.data(), size);
    }
    std::ofstream(done) << "ok";
    return dir;
}

fs::path emptyCovers()
{
    const fs::path dir = root() / "covers-none";
    fs::create_directories(dir);
    return dir;
}

qint64 folderBytes(const fs::path& dir)
{
    qint64 total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().filename() != ".complete")
            total += static_cast<qint64>(entry.file_size());
    return total;
}

fs::path databaseOf(int count)
{
    return root() / ("books-" + std::to_string(count) + ".db");
}

// Copies a library as the core left it: its write-ahead log holds committed pages too.
void copyDatabase(const fs::path& from, const fs::path& to)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(to.string() + suffix);
    for (const char* suffix : {"", "-wal"})
        if (fs::exists(from.string() + suffix))
            fs::copy_file(from.string() + suffix, to.string() + suffix);
}

// Reads every file of a folder once, so that the timed runs find the same bytes in the page
// cache whichever comes first.
void warmCache(const fs::path& dir)
{
    std::vector<char> buffer(1 << 20);
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0) {
        }
    }
}

// The size of the library the core has open (0: another database, a copy).
int openLibrary = 0;

// The library of `count` books opened by the core, with a recovery code to lock its archives.
void openBooks(int count)
{
    if (openLibrary == count)
        return;
    fs::create_directories(root());
    if (!fs::exists(databaseOf(count)))
        bench::fillCatalogue(databaseOf(count), count);
    runToEnd(native::initBackend(databaseOf(count).string()));
    openLibrary = count;
}

PreferenceStore& prefs()
{
    static PreferenceStore store(QString::fromStdString((root() / "prefs.json").string()));
    return store;
}

// Runs the task while a 1 ms timer measures the event loop's longest gap.
template <class T> T measuringStall(QCoro::Task<T> task, double& stallMs)
{
    QElapsedTimer since;
    since.start();
    qint64 worst = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        worst = std::max(worst, since.nsecsElapsed());
        since.restart();
    });
    tick.start();
    T value = runInEventLoop(std::move(task));
    tick.stop();
    stallMs = static_cast<double>(worst) / 1e6;
    return value;
}

void forcedRun(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool withCovers = state.range(1) != 0;
    openBooks(count);
    const fs::path coversDir = withCovers ? covers(count) : emptyCovers();
    CoverSource::setCoversFolder(QString::fromStdString(coversDir.string()));
    const fs::path backups = root() / "backups";
    fs::remove_all(backups);
    runToEnd([]() -> QCoro::Task<bool> {
        co_await AuthService().saveHubRecoveryCode(QStringLiteral("ABCD-EFGH-JKLM"));
        co_return true;
    }());
    BackupSchedulerParts parts = BackupSchedulerService::productionParts();
    parts.backupsDir = [backups] { return QString::fromStdString(backups.string()); };
    // The run keeps a tenth of its volume free. Other work fills the shared machine's disk, so
    // here the room is judged against what is free (the estimate is still made as in a run).
    parts.volume = [real = parts.volume](const QString& folder) {
        std::optional<VolumeSpace> space = real(folder);
        if (space)
            space->total = space->available;
        return space;
    };
    BackupSchedulerService scheduler(AuthService(), prefs(), parts);
    const qint64 source =
        static_cast<qint64>(fs::file_size(databaseOf(count))) + folderBytes(coversDir);
    double stall = 0;
    double rssGrowth = 0;
    qint64 archive = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(backups);
        warmCache(coversDir);
        const double rssBefore = bench::statusMiB("VmRSS");
        state.ResumeTiming();
        const BackupRunOutcome outcome = measuringStall(scheduler.forceRun(), stall);
        state.PauseTiming();
        if (outcome != BackupRunOutcome::ok) {
            // No timing call may follow a skip (the library aborts): leave the loop at once.
            static std::string why;
            why = "the run ended " + backupRunOutcomeName(outcome).toStdString() +
                  " (a full volume skips it)";
            state.SkipWithError(why.c_str());
            break;
        }
        rssGrowth = std::max(rssGrowth, bench::statusMiB("VmRSS") - rssBefore);
        archive = folderBytes(backups);
        state.ResumeTiming();
    }
    fs::remove_all(backups); // gigabytes at 100k with covers: not kept on the shared disk
    state.counters["archive_ratio"] = static_cast<double>(archive) / static_cast<double>(source);
    state.counters["source_MiB"] = static_cast<double>(source) / (1024.0 * 1024.0);
    state.counters["rss_growth_MiB"] = rssGrowth;
    state.counters["stall_ms"] = stall;
    state.SetBytesProcessed(state.iterations() * source);
}

void plainCopy(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool withCovers = state.range(1) != 0;
    openBooks(count);
    const fs::path coversDir = withCovers ? covers(count) : emptyCovers();
    const fs::path target = root() / "copy";
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(target);
        fs::create_directories(target);
        warmCache(coversDir);
        state.ResumeTiming();
        fs::copy_file(databaseOf(count), target / "books.db");
        fs::copy(coversDir, target / "covers", fs::copy_options::recursive);
        bytes = static_cast<qint64>(fs::file_size(target / "books.db")) +
                folderBytes(target / "covers");
    }
    fs::remove_all(target);
    state.SetBytesProcessed(state.iterations() * bytes);
}

void rotationDecide(benchmark::State& state)
{
    QList<RotationFile> files;
    const QDateTime start(QDate(2022, 1, 1), QTime(3, 0), QTimeZone::utc());
    for (int i = 0; i < 1000; ++i) {
        const QDateTime at = start.addDays(i);
        files.append({autoBackupFileName(at), at});
    }
    const QDateTime now = start.addDays(1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(BackupRotationPolicy::decide(files, now));
}

// A bridge-mode client over whatever library the core has open; its local server started once.
ApiService& bridgeApi()
{
    static std::unique_ptr<ApiService> api = [] {
        const int port = runToEnd(FfiService::instance().startServer(0)).value_or(0);
        ApiService::setHttpPort(port);
        return std::make_unique<ApiService>(AuthService(),
                                            QString::fromLatin1(ApiService::kFfiBaseUrl), true);
    }();
    return *api;
}

// A fresh copy of the library of `count` books, opened by the core.
void openFreshCopy(int count);

void jsonExportRestore(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool restore = state.range(1) != 0;
    // A restore replaces the catalogue: into a copy, the kept library stays as it was made.
    if (restore)
        openFreshCopy(count);
    else
        openBooks(count);
    ApiService& api = bridgeApi();
    const ApiResponse exported = runToEnd(api.exportData());
    if (!exported.hasStatus(200) || !exported.bytes) {
        state.SkipWithError("the export failed");
        return;
    }
    for (auto _ : state) {
        if (restore)
            benchmark::DoNotOptimize(runInEventLoop(api.importBackup(*exported.bytes)));
        else
            benchmark::DoNotOptimize(runInEventLoop(api.exportData()));
    }
    state.SetBytesProcessed(state.iterations() * exported.bytes->size());
}

// A fresh copy of the library of `count` books, opened by the core.
void openFreshCopy(int count)
{
    openBooks(count);
    const fs::path copy = root() / "reset.db";
    copyDatabase(databaseOf(count), copy);
    runToEnd(native::initBackend(copy.string()));
    openLibrary = 0;
}

void deleteEveryBook(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        openFreshCopy(count);
        QList<std::int64_t> ids;
        for (const Book& book : runToEnd(bridgeApi().getBooks()))
            ids.append(*book.id());
        state.ResumeTiming();
        const BooksDeleted done = runInEventLoop(deleteBooksInOrder(bridgeApi(), ids));
        if (done.deleted != count) {
            state.SkipWithError("not every book was deleted");
            break;
        }
    }
}

void deleteShelves(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        openFreshCopy(10'000);
        ApiService& api = bridgeApi();
        for (int r = 0; r < 30; ++r) {
            const Tag parent = runToEnd(api.createTag(QStringLiteral("Root %1").arg(r)));
            for (int c = 0; c < 9; ++c)
                runToEnd(
                    api.createTag(QStringLiteral("Root %1 child %2").arg(r).arg(c), parent.id()));
        }
        state.ResumeTiming();
        for (const Tag& tag : runInEventLoop(api.getTags()))
            if (!tag.parentId())
                runInEventLoop([](ApiService& client, std::int64_t id) -> QCoro::Task<bool> {
                    co_await client.deleteTag(id);
                    co_return true;
                }(api, tag.id()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    return bench::runCoreBenchmarks(argc, argv, [] {
        benchmark::RegisterBenchmark("RotationDecide/1000", rotationDecide)
            ->Unit(benchmark::kMicrosecond);
        for (const int count : {10'000, 100'000}) {
            for (const int withCovers : {0, 1}) {
                benchmark::RegisterBenchmark("SchedulerForcedRun", forcedRun)
                    ->Args({count, withCovers})
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
                benchmark::RegisterBenchmark("PlainCopy", plainCopy)
                    ->Args({count, withCovers})
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
            benchmark::RegisterBenchmark("JsonExport", jsonExportRestore)
                ->Args({count, 0})
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark("JsonRestore", jsonExportRestore)
                ->Args({count, 1})
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        benchmark::RegisterBenchmark("ResetDeleteEveryBook", deleteEveryBook)
            ->Arg(100'000)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("ResetDeleteShelves/300", deleteShelves)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    });
}
