// links: vellumora_protocol
// Encoding and decoding 100k book records in the bridge wire encoding, in MB/s each way (one
// iteration is the whole list, so the time column is the cost per 100k books; freeing the decoded
// list is not timed). BM_ReadBooksOneByOne is how the application reads the catalogue: each
// record decoded into the same one, as soon as it is read.
#include "protocol/records/book_records.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace vellumora;
using namespace vellumora::protocol;

namespace {

std::vector<CoreBook> makeBooks(int n)
{
    std::vector<CoreBook> books(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto& b = books[static_cast<std::size_t>(i)];
        b.id = i + 1;
        b.title = "The Book of Many Things, volume " + std::to_string(i);
        b.author = "Author Name " + std::to_string(i % 5000);
        b.isbn = "978" + std::to_string(1000000000 + i);
        b.summary = std::string(160, 's');
        b.publisher = "Publisher " + std::to_string(i % 300);
        b.publicationYear = 1900 + i % 120;
        b.coverUrl = "https://covers.example.test/b/isbn/" + *b.isbn + "-M.jpg";
        b.readingStatus = "to_read";
        b.userRating = i % 5;
        b.subjects = R"(["Fiction > Novels","Favourites"])";
        b.createdAt = "2026-01-02T03:04:05.678Z";
        b.updatedAt = b.createdAt;
        b.owned = true;
        b.price = 12.5;
        b.digitalFormats = std::vector<std::string>{"epub"};
        b.pageCount = 320;
        b.addedAt = b.createdAt;
    }
    return books;
}

const std::vector<CoreBook>& books()
{
    static const auto list = makeBooks(100'000);
    return list;
}

void BM_EncodeBooks(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The core writes replies this way (see the dispatcher).
        wire::HeapWriter w;
        encode(w, books());
        bytes = static_cast<std::size_t>(w.size());
        benchmark::DoNotOptimize(w.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}

void BM_DecodeBooks(benchmark::State& state)
{
    wire::VectorWriter w(8);
    encode(w, books());
    const auto bytes = w.take();
    for (auto _ : state) {
        wire::Reader r(bytes);
        auto list = decode<std::vector<CoreBook>>(r);
        benchmark::DoNotOptimize(list.data());
        // Dropping the list is not decoding: it goes outside the time.
        state.PauseTiming();
        list = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size() * state.iterations()));
}

void BM_ReadBooksOneByOne(benchmark::State& state)
{
    wire::VectorWriter w(8);
    encode(w, books());
    const auto bytes = w.take();
    for (auto _ : state) {
        wire::Reader r(bytes);
        const std::size_t count = r.count();
        CoreBook record{};
        for (std::size_t i = 0; i < count; ++i) {
            decodeInto(r, record);
            benchmark::DoNotOptimize(record.title.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size() * state.iterations()));
}

} // namespace

// Five repetitions each, with the least, middle and greatest of them (the machine is shared: the
// load average is in the header).
#define VL_CODEC_BENCHMARK(name)                                                                   \
    BENCHMARK(name)                                                                                \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->Repetitions(5)                                                                           \
        ->ReportAggregatesOnly(true)                                                               \
        ->ComputeStatistics(                                                                       \
            "min",                                                                                 \
            [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })    \
        ->ComputeStatistics("max", [](const std::vector<double>& v) {                              \
            return *std::max_element(v.begin(), v.end());                                          \
        })
VL_CODEC_BENCHMARK(BM_EncodeBooks);
VL_CODEC_BENCHMARK(BM_DecodeBooks);
VL_CODEC_BENCHMARK(BM_ReadBooksOneByOne);
BENCHMARK_MAIN();
