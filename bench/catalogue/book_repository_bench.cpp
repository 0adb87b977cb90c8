// links: vellumora_data native_lib_app_obj
// Loading the whole catalogue through BookRepository.getBooks, as the book list does, in both
// modes of the API client against one core and one library of 10k and 100k books: bridge mode
// (the core's getAllBooks through the bridge, decoded and converted into books) and HTTP mode
// (GET /api/books from the core's local server, read by the bulk JSON reader). At the end the
// mean of each mode and their ratio are printed.
//
// The catalogue is written straight into the library file by this program; the core that serves
// it is the one the application loads (VELLUMORA_CORE_DIR names its folder).

#include "fixtures/catalogue_fill.h"
#include "fixtures/open_library.h"
#include "fixtures/run_to_end.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "platform/secure_store/in_memory_secure_store.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>

using namespace vellumora;

namespace {

using Clock = std::chrono::steady_clock;

// Mean milliseconds of one whole load, per mode and size.
std::map<std::pair<bool, int>, double> g_meanMs;

void loadCatalogue(benchmark::State& state, bool bridge)
{
    const int count = static_cast<int>(state.range(0));
    bench::Library& library = bench::openLibrary(count, "vellumora-book-repository-bench");
    BookRepositoryImpl books(bridge ? *library.bridge : *library.http);
    double totalMs = 0;
    int loads = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const QList<Book> list = runInEventLoop(books.getBooks());
        totalMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ++loads;
        if (list.size() != count)
            state.SkipWithError("wrong number of books");
    }
    g_meanMs[{bridge, count}] = loads ? totalMs / loads : 0;
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

int main(int argc, char** argv)
{
    return bench::runCoreBenchmarks(
        argc, argv,
        [] {
            // Size by size, both modes on the library the core has open.
            for (const int count : {10'000, 100'000}) {
                for (const bool bridge : {true, false})
                    benchmark::RegisterBenchmark(bridge ? "GetBooksBridgeMode" : "GetBooksHttpMode",
                                                 loadCatalogue, bridge)
                        ->Arg(count)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime();
            }
        },
        [] {
            for (const int count : {10'000, 100'000}) {
                const auto bridge = g_meanMs.find({true, count});
                const auto http = g_meanMs.find({false, count});
                if (bridge == g_meanMs.end() || http == g_meanMs.end() || bridge->second <= 0)
                    continue;
                std::printf("%d books: bridge mode %.1f ms, HTTP mode %.1f ms, HTTP/bridge %.1fx\n",
                            count, bridge->second, http->second, http->second / bridge->second);
            }
        });
}
