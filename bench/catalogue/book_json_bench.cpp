// links: vellumora_data
// Reading and writing the book list document {"books":[…]} of 100k (and 10k) books, the form of
// the local API's book list: the bulk path (simdjson reader, streaming writer) and, for
// comparison, the single-object path (nlohmann tree + Book::fromJson / Book::toJson). One
// iteration is the whole list, so the time column is the cost per list.
#include "models/book_list/book_list_json.h"
#include "models/books/book.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

using namespace vellumora;
using Json = nlohmann::ordered_json;

namespace {

// The order matters: makeDocument picks an entry by i % 5 and gives a finished date only at index
// 2, which has to stay "read".
const char* const kStatuses[] = {"to_read", "reading", "read", "wanting", ""};

// Books as a real catalogue holds them: most texts present, some optional fields null.
std::string makeDocument(int n)
{
    Json books = Json::array();
    for (int i = 0; i < n; ++i) {
        // The ten-digit base keeps the number the same length for each book, so every ISBN has 13
        // characters: i = 42 gives "9781000000042".
        const std::string isbn = "978" + std::to_string(1000000000 + i);
        Json b = Json::object();
        b["id"] = i + 1;
        b["title"] = "The Book of Many Things, volume " + std::to_string(i);
        b["isbn"] = isbn;
        // Both branches are wrapped in Json because the two sides of a conditional need a common
        // type, and a string and nullptr have none.
        b["summary"] = i % 3 == 0 ? Json(std::string(160, 's')) : Json(nullptr);
        b["publisher"] = "Publisher " + std::to_string(i % 300);
        b["publication_year"] = 1900 + i % 120;
        b["reading_status"] = kStatuses[i % 5];
        b["finished_reading_at"] = i % 5 == 2 ? Json("2025-11-02T18:30:00.000Z") : Json(nullptr);
        b["started_reading_at"] = i % 5 >= 1 ? Json("2025-10-01T08:00:00.000Z") : Json(nullptr);
        b["author"] = "Author Name " + std::to_string(i % 5000);
        b["subjects"] = Json::array({"Fiction > Novels", "Favourites"});
        b["cover_url"] =
            i % 4 == 0 ? Json(nullptr) : Json("/api/books/" + std::to_string(i) + "/cover");
        // The two cycles overlap, so a rating of zero appears beside a missing one: i = 5 gives 0,
        // i = 6 gives null.
        b["user_rating"] = i % 6 == 0 ? Json(nullptr) : Json(i % 5);
        b["owned"] = i % 10 != 0;
        // Even indexes get a fractional price, so number formatting and parsing are part of the
        // cost: i = 8 gives 9.9 + 1 = 10.9.
        b["price"] = i % 2 == 0 ? Json(9.9 + i % 7) : Json(nullptr);
        b["digital_formats"] = nullptr;
        b["language"] = i % 2 == 0 ? "en" : "fr";
        b["available_copies"] = nullptr;
        b["private"] = false;
        b["page_count"] = 100 + i % 700;
        b["added_at"] = "2026-01-02T03:04:05.678Z";
        b["hub_cover_upload_failed_at"] = nullptr;
        b["created_at"] = "2026-01-02T03:04:05.678Z";
        b["updated_at"] = "2026-01-02T03:04:05.678Z";
        books.push_back(std::move(b));
    }
    // The inner pair starts with a string, so nlohmann builds an object with one key rather than
    // an array. Called without an indent, dump writes no extra whitespace.
    return Json{{"books", std::move(books)}}.dump();
}

// Both documents are built on the first call, whichever size is asked for, and live until the
// program ends. Any n other than 10,000 gets the large one, so a new size needs its own static
// here.
const std::string& document(int n)
{
    static const std::string small = makeDocument(10'000);
    static const std::string large = makeDocument(100'000);
    return n == 10'000 ? small : large;
}

void BM_ParseBookList(benchmark::State& state)
{
    // Fetched before the loop, so building the text is not timed. The library may call this
    // function several times while it settles on an iteration count, and later calls reuse the
    // same text.
    const std::string& doc = document(int(state.range(0)));
    for (auto _ : state) {
        QList<Book> books = BookListJson::parse(doc);
        benchmark::DoNotOptimize(books.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * std::int64_t(doc.size()));
}

void BM_WriteBookList(benchmark::State& state)
{
    // The list to write comes from the bulk reader, outside the timed loop.
    const QList<Book> books = BookListJson::parse(document(int(state.range(0))));
    for (auto _ : state) {
        std::string out = BookListJson::write(books);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ParseBookListSingleObjectPath(benchmark::State& state)
{
    const std::string& doc = document(int(state.range(0)));
    for (auto _ : state) {
        // The timed work includes building the whole tree as well as converting each book from it.
        // The tree is const, so looking up "books" cannot insert the key: it must exist, and
        // makeDocument always writes it.
        const Json parsed = Json::parse(doc);
        QList<Book> books;
        books.reserve(qsizetype(parsed["books"].size()));
        for (const Json& b : parsed["books"]) {
            books.append(Book::fromJson(b));
        }
        benchmark::DoNotOptimize(books.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_WriteBookListSingleObjectPath(benchmark::State& state)
{
    const QList<Book> books = BookListJson::parse(document(int(state.range(0))));
    for (auto _ : state) {
        Json list = Json::array();
        for (const Book& b : books) {
            list.push_back(b.toJson());
        }
        // Moving the array into the wrapping object avoids copying the tree of all the books
        // before it is dumped.
        std::string out = Json{{"books", std::move(list)}}.dump();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// The arguments must match the sizes document() knows, since the item rate is computed from the
// argument and not from the list.
BENCHMARK(BM_ParseBookList)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBookList)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseBookListSingleObjectPath)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBookListSingleObjectPath)->Arg(100'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
