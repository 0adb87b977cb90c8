// links: vellumora_ui native_lib_app_obj
// The operation log viewer's reads on logs of 10k and 200k entries (the argument): the counters,
// one page, a searched page with its filtered count (what the viewer reads for each page), and
// the card model of one page of 50.

#include "core/store/database.h"
#include "core/store/library/operation_log_repository.h"
#include "ui/devices/operation_log/operation_log_list_model.h"

#include "fixtures/qt_bench_main.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>

using namespace vellumora;
using core::store::OperationLogFilter;
using core::store::OperationLogRepository;

namespace {

// One library file per size, filled once: 40 % books, 30 % copies, 20 % contacts, 10 % loans;
// inserts, updates and deletes; one entry in 500 failed; payloads with a title that a search
// finds in 1 % of them.
core::store::Database& operationLogOf(std::int64_t entries)
{
    static std::map<std::int64_t, std::shared_ptr<core::store::Database>> libraries;
    auto& db = libraries[entries];
    if (db)
        return *db;
    const auto dir = std::filesystem::temp_directory_path() / "vellumora-operation-log-bench";
    std::filesystem::create_directories(dir);
    const auto file = dir / ("log-" + std::to_string(entries) + ".db");
    std::filesystem::remove(file);
    std::filesystem::remove(file.string() + "-wal");
    std::filesystem::remove(file.string() + "-shm");
    db = core::store::Database::open(file);
    db->write([&](SQLite::Database& c) {
        SQLite::Statement insert(c, "INSERT INTO operation_log (entity_type, entity_id, operation, "
                                    "payload, status, error_message, created_at) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)");
        static const char* types[] = {"book", "book", "book",    "book",    "copy",
                                      "copy", "copy", "contact", "contact", "loan"};
        static const char* operations[] = {"INSERT", "UPDATE", "UPDATE", "DELETE"};
        for (std::int64_t i = 0; i < entries; ++i) {
            insert.bind(1, types[i % 10]);
            insert.bind(2, static_cast<std::int64_t>(i / 3 + 1));
            insert.bind(3, operations[i % 4]);
            insert.bind(4, "{\"title\":\"" + std::string(i % 100 == 0 ? "Middlemarch" : "Book") +
                               "%20" + std::to_string(i) + "\",\"year\":1871}");
            const bool failed = i % 500 == 0;
            insert.bind(5, failed ? "failed" : "applied");
            if (failed)
                insert.bind(6, "constraint failed");
            else
                insert.bind(6);
            insert.bind(7, "2026-03-04T05:06:07.000Z");
            insert.exec();
            insert.reset();
        }
    });
    return *db;
}

void Stats(benchmark::State& state)
{
    OperationLogRepository log(operationLogOf(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(log.stats());
}
BENCHMARK(Stats)->Arg(10'000)->Arg(200'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void Page(benchmark::State& state)
{
    OperationLogRepository log(operationLogOf(state.range(0)));
    // A page in the middle of the log, filtered by operation as the chips do.
    const OperationLogFilter filter{std::nullopt, std::string("DELETE"), std::nullopt,
                                    std::nullopt};
    for (auto _ : state) {
        benchmark::DoNotOptimize(log.list({}, 20, 50));
        benchmark::DoNotOptimize(log.list(filter, 3, 50));
    }
}
BENCHMARK(Page)->Arg(10'000)->Arg(200'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void SearchedPageAndCount(benchmark::State& state)
{
    OperationLogRepository log(operationLogOf(state.range(0)));
    const OperationLogFilter filter{std::nullopt, std::nullopt, std::nullopt,
                                    std::string("middlemarch")};
    std::uint64_t found = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(log.list(filter, 0, 50));
        found = log.count(filter);
    }
    state.counters["matching"] = static_cast<double>(found);
}
BENCHMARK(SearchedPageAndCount)
    ->Arg(10'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void ModelOfAPage(benchmark::State& state)
{
    const auto page = OperationLogRepository(operationLogOf(10'000)).list({}, 0, 50);
    OperationLogListModel model;
    for (auto _ : state) {
        model.setEntries(page, QStringLiteral("status"));
        benchmark::DoNotOptimize(model.data(model.index(49), OperationLogListModel::LabelRole));
    }
}
BENCHMARK(ModelOfAPage)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
