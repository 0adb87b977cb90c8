// links: vellumora_data native_lib_app_obj SQLite::SQLite3 ZLIB::ZLIB
// Import of a book list of 100k rows (CSV, and xlsx with reading states and shelves), one import
// per fresh process, in both modes as the application runs it: the core loaded through the bridge
// with its local server; in HTTP mode the file uploaded to POST /api/import/file, in bridge mode
// read by the application first (as it does) and then handed to the same route. Into an empty
// library and into a library that already holds 100k books. Beside it, SQLite's own speed on the
// CSV rows: one prepared INSERT into the books table of a fresh library (its indexes and triggers
// included) in one transaction, from the parsed rows. The summary gives min / median / max of
// the fresh processes (VELLUMORA_FRESH_RUNS, 5 by default) and the load average. How the CSV
// import into an empty library in bridge mode grows with the list: 10k, 100k and 500k rows.

#include "../tests/fixtures/book_lists/xlsx_writer.h"
#include "fixtures/catalogue_fill.h"
#include "fixtures/fresh_process.h"
#include "fixtures/run_to_end.h"

#include "booklist/book_list_text.h"
#include "booklist/csv_book_list.h"
#include "platform/secure_store/in_memory_secure_store.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vellumora;
namespace fs = std::filesystem;

namespace {

constexpr int kRows = 100'000;

const fs::path& folder()
{
    static const auto dir = [] {
        auto d = fs::temp_directory_path() / "vellumora-import-fresh-bench";
        fs::remove_all(d);
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

std::string csvFile(int rows = kRows)
{
    const auto file = folder() / ("books-" + std::to_string(rows) + ".csv");
    if (!fs::exists(file)) {
        std::ofstream out(file);
        out << "Title,Author,ISBN,Publisher,Year\n";
        for (int i = 0; i < rows; ++i)
            out << "\"Book " << i << ", volume 1\",Author " << i % 500 << ",=\"978"
                << 1000000000 + i << "\",Publisher " << i % 40 << "," << 1950 + i % 70 << "\n";
    }
    return file.string();
}

std::string xlsxFile()
{
    const auto file = folder() / "books.xlsx";
    if (!fs::exists(file)) {
        using S = std::string;
        std::vector<std::vector<fixtures::XlsxValue>> rows = {
            {S("book_title"), S("isbn"), S("wish"), S("own"), S("read"), S("shelves")}};
        for (int i = 0; i < kRows; ++i)
            rows.push_back({S("Book " + std::to_string(i) + ", volume 1"),
                            std::int64_t{9781000000000} + i, i % 10 == 0, i % 3 != 0, i % 2 == 0,
                            S("Shelf " + std::to_string(i % 25))});
        std::ofstream out(file, std::ios::binary);
        const std::string bytes = fixtures::rowsXlsx(rows);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    return file.string();
}

// A library file to import into, fresh for each process: empty, or a copy of a 100k catalogue.
// The one before it is removed.
std::string target(bool full)
{
    static int n = 0;
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(folder() / ("target-" + std::to_string(n) + ".db" + suffix));
    const auto file = folder() / ("target-" + std::to_string(++n) + ".db");
    if (full) {
        const auto catalogue = folder() / "catalogue-100000.db";
        if (!fs::exists(catalogue))
            bench::fillCatalogue(catalogue, kRows);
        fs::copy_file(catalogue, file);
    }
    return file.string();
}

std::string readAll(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fresh process: `--fresh-process <bridge|http> <library> <list file> <rows>`.
int importOnce(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool bridge = std::string(argv[2]) == "bridge";
    AuthService::setStorage(std::make_shared<InMemorySecureStore>());
    native::NativeLib::instance().init();
    runToEnd(native::initBackend(argv[3]));
    const int port = runToEnd(FfiService::instance().startServer(0)).value_or(0);
    ApiService::setHttpPort(port);
    ApiService api(AuthService(),
                   bridge ? QString::fromLatin1(ApiService::kFfiBaseUrl)
                          : QStringLiteral("http://127.0.0.1:%1").arg(port),
                   bridge);
    const double start = bench::monotonicMs();
    const ApiResponse reply = runInEventLoop(api.importBooks(QString::fromStdString(argv[4])));
    const double ms = bench::monotonicMs() - start;
    const int rows = std::atoi(argv[5]);
    const int expected =
        booklist::isWorkbookName(argv[4]) ? rows - rows / 10 : rows; // wishes are skipped
    if (!reply.hasStatus(200) || reply.data.value("imported", 0) < expected) {
        std::fprintf(stderr, "import failed: %s\n", reply.data.dump().c_str());
        return 3;
    }
    bench::report("import_ms", ms);
    bench::report("rows_per_s", reply.data.value("imported", 0) / (ms / 1e3));
    bench::report("rss_peak_MiB", bench::statusMiB("VmHWM"));
    return 0;
}

// The fresh process: `--fresh-process sqlite <library> <csv>`: the same rows through one
// prepared statement, timed from the parsed rows to the commit.
int sqliteOnce(char** argv)
{
    core::store::Database::open(argv[3]); // the library's schema, then closed again
    const auto rows = booklist::readCsvBookList(readAll(argv[4]), booklist::kCsvNoTitleMessage);
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[3], &db) != SQLITE_OK)
        return 3;
    // The settings of the core's own writer connection.
    sqlite3_exec(
        db,
        "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON; "
        "PRAGMA temp_store = MEMORY",
        nullptr, nullptr, nullptr);
    const double start = bench::monotonicMs();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO books (title, author, isbn, publisher, publication_year, "
                       "shelf_position, owned, private, created_at, updated_at, added_at) VALUES "
                       "(?, ?, ?, ?, ?, ?, 1, 0, ?7, ?7, ?7)",
                       -1, &insert, nullptr);
    const auto text = [&](int i, const std::optional<std::string>& v) {
        if (v)
            sqlite3_bind_text(insert, i, v->data(), static_cast<int>(v->size()), SQLITE_STATIC);
        else
            sqlite3_bind_null(insert, i);
    };
    int position = 0;
    for (const auto& row : rows) {
        sqlite3_bind_text(insert, 1, row.title.data(), static_cast<int>(row.title.size()),
                          SQLITE_STATIC);
        text(2, row.author);
        text(3, row.isbn);
        text(4, row.publisher);
        if (row.publicationYear)
            sqlite3_bind_int(insert, 5, *row.publicationYear);
        else
            sqlite3_bind_null(insert, 5);
        sqlite3_bind_int(insert, 6, ++position);
        sqlite3_bind_text(insert, 7, "2026-01-01T00:00:00.000Z", -1, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            return 4;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 5;
    const double ms = bench::monotonicMs() - start;
    sqlite3_close(db);
    bench::report("import_ms", ms);
    bench::report("rows_per_s", static_cast<double>(rows.size()) / (ms / 1e3));
    return 0;
}

bench::FreshRuns g_runs;

std::string key(const std::string& what, int rows)
{
    return rows == kRows ? what : what + "/" + std::to_string(rows);
}

// `what`: "<csv|xlsx>/<bridge|http>/<empty|100k>", or "sqlite"; lists of `rows` rows (CSV only
// for other sizes than kRows).
void ImportList(benchmark::State& state, const std::string& what, int rows)
{
    const bool sqlite = what == "sqlite";
    const bool xlsx = what.starts_with("xlsx");
    const std::string mode = what.find("/bridge/") != std::string::npos ? "bridge" : "http";
    g_runs.run(
        state, key(what, rows),
        [&] {
            return std::vector<std::string>{
                sqlite ? "sqlite" : mode, target(what.ends_with("100k")),
                xlsx ? xlsxFile() : csvFile(rows), std::to_string(rows)};
        },
        "import_ms");
}

} // namespace

int main(int argc, char** argv)
{
    if (bench::isFreshProcess(argc, argv)) {
        if (argc < 6)
            return 2;
        try {
            return std::string(argv[2]) == "sqlite" ? sqliteOnce(argv) : importOnce(argc, argv);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "import failed: %s\n", e.what());
            return 1;
        }
    }
    std::vector<std::string> kinds;
    for (const char* list : {"csv", "xlsx"})
        for (const char* mode : {"bridge", "http"})
            for (const char* into : {"empty", "100k"})
                kinds.push_back(std::string(list) + "/" + mode + "/" + into);
    kinds.push_back("sqlite");
    for (const auto& what : kinds)
        benchmark::RegisterBenchmark(("ImportList100k/" + what).c_str(), ImportList, what, kRows)
            ->Iterations(bench::freshRuns())
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    const std::string scaled = "csv/bridge/empty";
    constexpr int kOtherSizes[] = {10'000, 500'000};
    for (const int rows : kOtherSizes)
        benchmark::RegisterBenchmark(
            ("ImportList" + std::to_string(rows / 1000) + "k/" + scaled).c_str(), ImportList,
            scaled, rows)
            ->Iterations(bench::freshRuns())
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& what : kinds)
        g_runs.print(what, what == "sqlite"
                               ? "CSV of 100k rows, one prepared INSERT in plain SQLite"
                               : what + ", 100k rows");
    for (const int rows : kOtherSizes)
        g_runs.print(key(scaled, rows), scaled + ", " + std::to_string(rows / 1000) + "k rows");
    fs::remove_all(folder());
    benchmark::Shutdown();
    return 0;
}
