// links: native_lib_app_obj
// The core's part of a catalogue JSON restore alone, without the application around it: the
// replace of a 100k-book catalogue by the document the settings' export writes of it (the library
// of restore_bench, ~56 MB of JSON), each in a fresh process over a fresh copy of the library
// (parse, check, clearing, inserting, the log and journal rows, shelf subjects and the commit),
// its wall time and its processor time (steadier on a shared machine).
// Beside it the operation log's payloads of the 100k books alone, as SQLite's json_object writes
// them and as the core's writer does in a bulk restore, and the clearing of the old catalogue
// alone (rolled back after each run). min / median / max of the processes
// (VELLUMORA_FRESH_RUNS, 5 by default) and the load average are printed at the end. Everything
// made here (VELLUMORA_BENCH_DATA or the temporary folder) is removed at the end.
//
//   build/bench/catalogue_restore_core_bench

#include "fixtures/catalogue_fill.h"
#include "fixtures/fresh_process.h"

#include "core/store/database.h"
#include "core/store/sql/log_json.h"
#include "core/transfer/catalogue_export.h"
#include "core/transfer/catalogue_import.h"
#include "core/transfer/catalogue_tables.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace vellumora;
namespace fs = std::filesystem;

namespace {

constexpr int kBooks = 100'000;

const fs::path& work()
{
    static const fs::path dir = [] {
        const char* chosen = std::getenv("VELLUMORA_BENCH_DATA");
        const fs::path base = chosen && *chosen ? fs::path(chosen) : fs::temp_directory_path();
        fs::path made = base / "vellumora-catalogue-restore-core-bench";
        fs::create_directories(made);
        return made;
    }();
    return dir;
}

fs::path library()
{
    return work() / "books.db";
}
fs::path document()
{
    return work() / "catalogue.json";
}
fs::path live()
{
    return work() / "live.db";
}

// The library and its catalogue document, made once.
void prepare()
{
    if (fs::exists(document()))
        return;
    bench::fillCatalogue(library(), kBooks);
    auto db = core::store::Database::open(library());
    std::ofstream(document(), std::ios::binary) << core::transfer::CatalogueExport::write(*db);
}

void copyLibrary()
{
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(live().string() + suffix);
    for (const char* suffix : {"", "-wal"})
        if (fs::exists(library().string() + suffix))
            fs::copy_file(library().string() + suffix, live().string() + suffix);
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The fresh process: the library at `live` opened as the core opens it, its catalogue replaced.
int replaceOnce()
{
    auto db = core::store::Database::open(live());
    std::ifstream in(document(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string json = std::move(text).str();
    const auto start = std::chrono::steady_clock::now();
    const double processorBefore = bench::processorMs();
    const auto counts = core::transfer::CatalogueImport::replace(*db, json);
    bench::report("ms", msSince(start));
    bench::report("cpu_ms", bench::processorMs() - processorBefore);
    if (counts.at("books") != kBooks)
        return 1;
    return 0;
}

bench::FreshRuns g_runs;
constexpr const char* kReplace = "replace";

void replaceCatalogue(benchmark::State& state)
{
    g_runs.runEach(
        state, kReplace,
        [] {
            copyLibrary();
            ::sync();
            return bench::runFresh({kReplace});
        },
        "ms");
}

// The payload of the books' log rows as their INSERT trigger writes it, over every book.
std::string payloadSql(SQLite::Database& db, const char* function)
{
    std::string trigger =
        db.execAndGet("SELECT sql FROM sqlite_schema WHERE name = 'books_oplog_insert'")
            .getString();
    const auto begin = trigger.find("json_object(");
    const auto end = trigger.find(')', begin);
    std::string payload = trigger.substr(begin, end + 1 - begin);
    for (std::size_t at; (at = payload.find("NEW.")) != std::string::npos;)
        payload.erase(at, 4);
    payload.replace(0, std::string("json_object").size(), function);
    return "SELECT sum(length(" + payload + ")) FROM books";
}

void logPayloads(benchmark::State& state, const char* function)
{
    SQLite::Database db(library().string(), SQLite::OPEN_READONLY);
    core::store::addLogJsonObject(db.getHandle());
    SQLite::Statement query(db, payloadSql(db, function));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        query.executeStep();
        bytes = query.getColumn(0).getInt64();
        query.reset();
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

// The clearing of the old catalogue alone, as the replace empties it (the log and journal rows of
// every deleted row, then the rows), rolled back after each run.
void clearCatalogue(benchmark::State& state)
{
    copyLibrary();
    auto db = core::store::Database::open(live());
    db->writeBulkUncheckedReferences([&](SQLite::Database& connection) {
        connection.exec("SAVEPOINT measured");
        for (auto _ : state) {
            core::transfer::CatalogueTables::clearIn(connection);
            state.PauseTiming();
            connection.exec("ROLLBACK TO measured");
            state.ResumeTiming();
        }
        connection.exec("RELEASE measured");
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (bench::isFreshProcess(argc, argv)) {
        try {
            return replaceOnce();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the fresh process failed: %s\n", e.what());
            return 1;
        }
    }
    prepare();
    benchmark::RegisterBenchmark("LogPayloads/100000/json_object", logPayloads, "json_object")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LogPayloads/100000/writer", logPayloads,
                                 core::store::kLogJsonObject)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ClearCatalogue/100000", clearCatalogue)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReplaceCatalogue/100000", replaceCatalogue)
        ->Iterations(bench::freshRuns())
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_runs.print(kReplace, "the core's catalogue replace, 100k books");
    benchmark::Shutdown();
    if (!std::getenv("VELLUMORA_BENCH_KEEP"))
        fs::remove_all(work());
    return 0;
}
