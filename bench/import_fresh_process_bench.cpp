// links: vellumora_data native_lib_app_obj SQLite::SQLite3
// Import of a CSV book list of 100k rows, one import per fresh process: the core loaded through
// the bridge with its local server, the file uploaded to POST /api/import/file as the
// application does, into an empty library and into a library that already holds 100k books.
// Beside it, SQLite's own speed on the same rows: one prepared INSERT into the books table of a
// fresh library (its indexes and triggers included) in one transaction, from the parsed rows.
// The lines at the end give the medians of the fresh processes (VELLUMORA_FRESH_RUNS, 5 by
// default) in rows per second.

#include "catalogue_fill.h"
#include "fresh_process.h"
#include "run_to_end.h"

#include "booklist/csv_book_list.h"
#include "platform/in_memory_secure_store.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/ffi_service.h"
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

std::string csvFile()
{
    const auto file = folder() / "books.csv";
    if (!fs::exists(file)) {
        std::ofstream out(file);
        out << "Title,Author,ISBN,Publisher,Year\n";
        for (int i = 0; i < kRows; ++i)
            out << "\"Book " << i << ", volume 1\",Author " << i % 500 << ",=\"978"
                << 1000000000 + i << "\",Publisher " << i % 40 << "," << 1950 + i % 70 << "\n";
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

// The fresh process: `--fresh-process import <library> <csv>`.
int importOnce(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    AuthService::setStorage(std::make_shared<InMemorySecureStore>());
    native::NativeLib::instance().init();
    runToEnd(native::initBackend(argv[3]));
    const int port = runToEnd(FfiService::instance().startServer(0)).value_or(0);
    ApiService::setHttpPort(port);
    ApiService api(AuthService(), QStringLiteral("http://127.0.0.1:%1").arg(port));
    const double start = bench::monotonicMs();
    const ApiResponse reply = runInEventLoop(api.importBooks(QString::fromStdString(argv[4])));
    const double ms = bench::monotonicMs() - start;
    if (!reply.hasStatus(200) || reply.data.value("imported", 0) != kRows) {
        std::fprintf(stderr, "import failed: %s\n", reply.data.dump().c_str());
        return 3;
    }
    bench::report("import_ms", ms);
    bench::report("rows_per_s", kRows / (ms / 1e3));
    bench::report("rss_peak", bench::statusMiB("VmHWM"));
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

void ImportCsv(benchmark::State& state, const std::string& what)
{
    const std::string kind = what == "sqlite" ? "sqlite" : "import";
    g_runs.run(
        state, what,
        [&] {
            return std::vector<std::string>{kind, target(what == "into-100k"), csvFile()};
        },
        "import_ms");
}

} // namespace

int main(int argc, char** argv)
{
    if (bench::isFreshProcess(argc, argv)) {
        if (argc < 5)
            return 2;
        try {
            return std::string(argv[2]) == "sqlite" ? sqliteOnce(argv) : importOnce(argc, argv);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "import failed: %s\n", e.what());
            return 1;
        }
    }
    const std::vector<std::string> kinds = {"into-empty", "into-100k", "sqlite"};
    for (const auto& what : kinds)
        benchmark::RegisterBenchmark(("ImportCsv100k/" + what).c_str(), ImportCsv, what)
            ->Iterations(bench::freshRuns())
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& what : kinds) {
        const auto m = g_runs.medians(what);
        if (!m.empty())
            std::printf("CSV of %d rows, %s, medians of fresh processes: %.0f ms, %.0f rows/s\n",
                        kRows,
                        what == "sqlite" ? "one prepared INSERT in plain SQLite" : what.c_str(),
                        m.at("import_ms"), m.at("rows_per_s"));
    }
    fs::remove_all(folder());
    benchmark::Shutdown();
    return 0;
}
