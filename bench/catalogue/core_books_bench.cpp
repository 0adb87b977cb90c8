// links: native_lib_app_obj vellumora_core_harness
// The book list through the core: getAllBooks and countBooks dispatched through the C exports,
// answered by the worker pool from the SQLite file, and decoded into records as the application
// does; plus the store's list alone, to tell the query from the bridge. Catalogues of 10k and
// 100k realistic books, built once per size in a temporary folder.

#include "core/core_context.h"
#include "core/store/books/book_repository.h"
#include "fixtures/catalogue_fill.h"
#include "protocol/calls/book_calls.h"
#include "protocol/calls/system_calls.h"
#include "support/core_harness.h"

#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>

using namespace vellumora;

namespace {

// Calls through the C exports as the application makes them (the core tests' harness).
testing::CoreHarness& core()
{
    static testing::CoreHarness harness;
    return harness;
}

template <class C, class... A> typename C::result_type call(A&&... args)
{
    return core().call<C>(std::forward<A>(args)...);
}

// The reply bytes only, undecoded.
template <class C, class... A> std::vector<std::uint8_t> callForBytes(const A&... args)
{
    wire::VectorWriter w(8);
    protocol::encodeAll(w, args...);
    return core().callRaw(C::functionId, w.take());
}

// Opens (building it on first use) the catalogue of `count` books as the core's database.
void useCatalogue(int count)
{
    static std::map<int, std::filesystem::path> built;
    static const auto folder = [] {
        auto dir = std::filesystem::temp_directory_path() / "vellumora-core-books-bench";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        return dir;
    }();
    if (!built.count(count)) {
        const auto file = folder / ("books-" + std::to_string(count) + ".db");
        bench::fillCatalogue(file, count);
        built[count] = file;
    }
    call<protocol::InitBackend>(built[count].string());
}

void GetAllBooksThroughTheCore(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    useCatalogue(count);
    for (auto _ : state) {
        auto books = call<protocol::GetAllBooks>(protocol::Unset{}, std::optional<std::string>(),
                                                 std::optional<std::string>());
        if (books.size() != static_cast<std::size_t>(count))
            state.SkipWithError("wrong number of books");
        benchmark::DoNotOptimize(books);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(GetAllBooksThroughTheCore)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void GetAllBooksByShelfThroughTheCore(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    useCatalogue(count);
    for (auto _ : state) {
        // The shelf "Adventure" holds every book through its path "Fiction > Adventure".
        auto books = call<protocol::GetAllBooks>(protocol::Unset{}, std::optional<std::string>(),
                                                 std::optional<std::string>("Adventure"));
        if (books.size() != static_cast<std::size_t>(count))
            state.SkipWithError("wrong number of books");
        benchmark::DoNotOptimize(books);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(GetAllBooksByShelfThroughTheCore)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void GetAllBooksReplyWithoutDecoding(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    useCatalogue(count);
    for (auto _ : state)
        benchmark::DoNotOptimize(callForBytes<protocol::GetAllBooks>(
            protocol::Unset{}, std::optional<std::string>(), std::optional<std::string>()));
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(GetAllBooksReplyWithoutDecoding)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void StoreVisitOnly(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    useCatalogue(count);
    auto db = core::CoreContext::instance().database();
    for (auto _ : state) {
        std::size_t bytes = 0;
        core::store::BookRepository(*db).forEach(
            {}, [](std::size_t) {}, [&](const protocol::CoreBook& b) { bytes += b.title.size(); });
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(StoreVisitOnly)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void StoreListOnly(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    useCatalogue(count);
    auto db = core::CoreContext::instance().database();
    for (auto _ : state)
        benchmark::DoNotOptimize(core::store::BookRepository(*db).list());
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(StoreListOnly)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void CountBooksThroughTheCore(benchmark::State& state)
{
    useCatalogue(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(call<protocol::CountBooks>());
}
BENCHMARK(CountBooksThroughTheCore)->Arg(100'000)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
