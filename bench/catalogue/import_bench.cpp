// links: vellumora_data ZLIB::ZLIB
// Import of a book list of 10k rows, CSV and xlsx, in bridge mode (the application reads the file
// and creates the books through the bridge) and in HTTP mode (the file is uploaded to the core's
// local API, which imports it in one transaction). The core is the real library, loaded through
// the bridge, on a fresh database; counters give rows per second.

#include "../tests/fixtures/book_lists/xlsx_writer.h"
#include "platform/secure_store/in_memory_secure_store.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <optional>

using namespace vellumora;

namespace {

// Each benchmark first has its list file written and the one shared core started, then imports
// that list through a new ApiService and checks the reply before its throughput counts. The
// asynchronous calls are turned into blocking ones by a local event loop, so they need the
// application object that main creates first. The core, its database, its port and the list files
// are made once per process and reused by all four benchmarks.
constexpr int kRows = 10'000;

// Runs `task` to its end in an event loop of its own, as the application's loop would.
template <class T> T runToEnd(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr failure;
    QEventLoop loop;
    // The coroutine lambda takes parameters instead of captures, because the lambda object is gone
    // after this statement while the coroutine may still be suspended. The references stay valid
    // because runToEnd leaves only once a result or a failure is set.
    [](QCoro::Task<T> t, std::optional<T>& r, std::exception_ptr& f,
       QEventLoop& l) -> QCoro::Task<void> {
        try {
            r = co_await std::move(t);
        } catch (...) {
            f = std::current_exception();
        }
        l.quit();
    }(std::move(task), result, failure, loop);
    // A task that finishes without suspending has already called quit, which does nothing on a
    // loop not yet running; entering exec then would wait forever.
    if (!result && !failure)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

std::filesystem::path benchDir()
{
    static const auto dir = [] {
        auto d = std::filesystem::temp_directory_path() / "vellumora-import-bench";
        // Clears what an earlier run left, so the database starts out new. The static makes this
        // happen once, before the first file is written.
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

QString writeFile(const char* name, const std::string& bytes)
{
    const auto file = benchDir() / name;
    QFile out(QString::fromStdString(file.string()));
    // Opened without the Text flag, so the bytes of the zipped workbook reach the disk unchanged.
    out.open(QIODevice::WriteOnly);
    out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return out.fileName();
}

const QString& csvFile()
{
    static const QString file = [] {
        std::string csv = "Title,Author,ISBN,Publisher,Year\n";
        // Row 0 becomes "Book 0, volume 1",Author 0,="9781000000000",Publisher 0,1950: the quoted
        // title holds a comma and the ISBN has the ="..." form, so the parser must handle both.
        for (int i = 0; i < kRows; ++i)
            csv += "\"Book " + std::to_string(i) + ", volume 1\",Author " +
                   std::to_string(i % 500) + ",=\"978" + std::to_string(1000000000 + i) +
                   "\",Publisher " + std::to_string(i % 40) + "," + std::to_string(1950 + i % 70) +
                   "\n";
        return writeFile("books.csv", csv);
    }();
    return file;
}

const QString& xlsxFile()
{
    static const QString file = [] {
        using S = std::string;
        std::vector<std::vector<fixtures::XlsxValue>> rows = {
            {S("book_title"), S("isbn"), S("wish"), S("own"), S("read"), S("shelves")}};
        // Row 0 holds the number 9781000000000, wish true, own false, read true and "Shelf 0"; the
        // ISBN needs 64 bits.
        for (int i = 0; i < kRows; ++i)
            rows.push_back({S("Book " + std::to_string(i)), std::int64_t{9781000000000} + i,
                            i % 10 == 0, i % 3 != 0, i % 2 == 0,
                            S("Shelf " + std::to_string(i % 25))});
        return writeFile("books.xlsx", fixtures::rowsXlsx(rows));
    }();
    return file;
}

// The core loaded through the bridge on a fresh database with its local server started.
int startCore()
{
    // If a step throws, the static stays unset and the next call starts again from the top.
    static const int port = [] {
        AuthService::setStorage(std::make_shared<InMemorySecureStore>());
        native::NativeLib::instance().init();
        runToEnd(native::initBackend((benchDir() / "library.db").string()));
        const auto started = runToEnd(FfiService::instance().startServer(0));
        if (!started)
            throw std::runtime_error("the core's server did not start");
        ApiService::setHttpPort(*started);
        return *started;
    }();
    return port;
}

void import(benchmark::State& state, bool bridge, const QString& file)
{
    // Outside the timed loop, as is the writing of the list file, which the caller's argument has
    // already done.
    const int port = startCore();
    ApiService api(AuthService(),
                   bridge ? QString::fromLatin1(ApiService::kFfiBaseUrl)
                          : QStringLiteral("http://127.0.0.1:%1").arg(port),
                   bridge);
    for (auto _ : state) {
        const ApiResponse reply = runToEnd(api.importBooks(file));
        if (!reply.hasStatus(200) || reply.data.value("imported", 0) != kRows) {
            state.SkipWithError(reply.data.dump().c_str());
            break;
        }
    }
    // Three iterations give 30,000 rows; over 1.5 s of real time that reads as 20,000 rows per
    // second.
    state.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(kRows) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void CsvBridge(benchmark::State& state)
{
    import(state, true, csvFile());
}
void CsvHttp(benchmark::State& state)
{
    import(state, false, csvFile());
}
void XlsxBridge(benchmark::State& state)
{
    import(state, true, xlsxFile());
}
void XlsxHttp(benchmark::State& state)
{
    import(state, false, xlsxFile());
}

} // namespace

// Real time is used because the thread's CPU time would leave out waiting in the event loop and
// work on other threads.
BENCHMARK(CsvBridge)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CsvHttp)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(XlsxBridge)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(XlsxHttp)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        // Started here so that a failure ends the program with a message before any benchmark
        // runs.
        startCore();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot start the core: %s\n", e.what());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
