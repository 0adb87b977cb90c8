// links: vellumora_data native_lib_app_obj
// The whole catalogue as the book list loads it after the application starts: each load runs in
// a fresh process (the core loaded through the bridge, the library opened, in HTTP mode the core's
// local server started), which loads the list once through BookRepository.getBooks and reports:
//   load_ms     the first getBooks, from the call to the list of books (cpu_ms: the processor
//               time of all the process's threads meanwhile, faults: its page faults)
//   open_ms     from the start of the process to the list of books
//   rss_before  resident MiB before the load, rss_peak the highest resident size of the process,
//   rss_held    resident MiB with the list loaded, rss_after once the list and the repository that
//               shares it are gone and the freed memory handed back as the next load does
// Both modes on the same library of 10k, 100k and 500k books; the summary at the end gives min /
// median / max of the fresh processes (VELLUMORA_FRESH_RUNS, 5 by default) and the load average.

#include "fixtures/catalogue_fill.h"
#include "fixtures/fresh_process.h"
#include "fixtures/run_to_end.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "platform/secure_store/in_memory_secure_store.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"

#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <malloc.h>

using namespace vellumora;

namespace {

// The fresh process: `--fresh-process <bridge|http> <library file> <books expected>`.
int loadOnce(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    const bool bridge = std::string(argv[2]) == "bridge";
    const std::string file = argv[3];
    const qsizetype expected = std::atoll(argv[4]);
    QCoreApplication app(argc, argv);
    AuthService::setStorage(std::make_shared<InMemorySecureStore>());
    native::NativeLib::instance().init();
    runToEnd(native::initBackend(file));
    int port = 0;
    if (!bridge) {
        port = runToEnd(FfiService::instance().startServer(0)).value_or(0);
        ApiService::setHttpPort(port);
    }
    ApiService api(AuthService(),
                   bridge ? QString::fromLatin1(ApiService::kFfiBaseUrl)
                          : QStringLiteral("http://127.0.0.1:%1").arg(port),
                   bridge);
    {
        // As the application makes it; the repository keeps the list it read for the next
        // reader: it goes with the list.
        BookRepositoryImpl::Watermark watermark;
        BookRepositoryImpl::CatalogueRead catalogue;
        if (bridge) {
            watermark = [] { return native::latestUserDataChangeAtFfi(); };
            catalogue = [] { return FfiService::instance().getLibraryCatalogue(); };
        }
        BookRepositoryImpl books(api, nullptr, std::move(watermark), std::move(catalogue));
        bench::report("rss_before", bench::statusMiB("VmRSS"));
        const double start = bench::monotonicMs();
        const double processorStart = bench::processorMs();
        const double faultsStart = bench::pageFaults();
        QList<Book> list = runInEventLoop(books.getBooks());
        const double end = bench::monotonicMs();
        bench::report("cpu_ms", bench::processorMs() - processorStart);
        bench::report("faults", bench::pageFaults() - faultsStart);
        if (list.size() != expected)
            return 3;
        bench::report("load_ms", end - start);
        bench::report("open_ms", end - bench::spawnedAtMs());
        bench::report("rss_peak", bench::statusMiB("VmHWM"));
        bench::report("rss_held", bench::statusMiB("VmRSS"));
    }
    // The list is gone; let queued work finish before reading what stayed resident.
    QCoreApplication::processEvents();
    // Freed memory goes back to the system at the end of the next whole-catalogue load.
    malloc_trim(0);
    bench::report("rss_after", bench::statusMiB("VmRSS"));
    return 0;
}

const std::filesystem::path& folder()
{
    static const auto dir = [] {
        auto d = std::filesystem::temp_directory_path() / "vellumora-first-load-bench";
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

std::string library(int count)
{
    const auto file = folder() / ("books-" + std::to_string(count) + ".db");
    if (!std::filesystem::exists(file))
        bench::fillCatalogue(file, count);
    return file.string();
}

bench::FreshRuns g_runs;

// How each figure grows with the library.
constexpr int kSizes[] = {10'000, 100'000, 500'000};

std::string key(bool bridge, int count)
{
    return std::string(bridge ? "bridge" : "http") + "/" + std::to_string(count);
}

void FirstLoad(benchmark::State& state, bool bridge)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> args = {bridge ? "bridge" : "http", library(count),
                                           std::to_string(count)};
    g_runs.run(
        state, key(bridge, count), [&] { return args; }, "load_ms");
}

} // namespace

int main(int argc, char** argv)
{
    if (bench::isFreshProcess(argc, argv)) {
        try {
            return loadOnce(argc, argv);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "load failed: %s\n", e.what());
            return 1;
        }
    }
    for (const int count : kSizes)
        for (const bool bridge : {true, false})
            benchmark::RegisterBenchmark(bridge ? "FirstLoadBridgeMode" : "FirstLoadHttpMode",
                                         FirstLoad, bridge)
                ->Arg(count)
                ->Iterations(bench::freshRuns())
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const int count : kSizes)
        for (const bool bridge : {true, false})
            g_runs.print(key(bridge, count), std::to_string(count) + " books, " +
                                                 (bridge ? "bridge" : "HTTP") +
                                                 " mode, first whole-catalogue load");
    benchmark::Shutdown();
    return 0;
}
