// links: vellumora_data native_lib_app_obj PkgConfig::HTTPLIB
// Shared reading lists: validating, previewing and parsing a list of 5,000 entries; refusing a
// 1 MiB alias bomb; writing a collection of 10,000 books; importing lists into a library of 100k
// books in bridge mode, with an outside catalogue on loopback that answers at once. Counters give
// the cost per entry.

#include "fixtures/open_library.h"
#include "fixtures/run_to_end.h"

#include "services/import_export/collection_export_service.h"
#include "services/import_export/collection_import_service.h"
#include "services/import_export/reading_list_reader.h"

#include <QCoreApplication>
#include <QDateTime>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <thread>

using namespace vellumora;

namespace {

// Runs reading lists through the import and export services, first as text alone and then against
// a real library. The text benchmarks build their input before the timed loop and need nothing
// else. The import benchmarks share one open library and one local HTTP server, which must be up
// and named in the environment before the library is opened. Since the library keeps what is
// imported, new entries get numbers that are never used twice. main registers the import
// benchmarks only if the core loads, so the others run without it.
QString listOf(int entries)
{
    QString text = QStringLiteral("# Vellumora Curated List\nid: bench\nversion: 1\n"
                                  "title: {en: Bench, fr: Banc}\ndescription: \"A long list\"\n"
                                  "books:\n");
    // Each entry gets a main ISBN and a French alternative from the same padded number: entry 7
    // has 9780000000007 and 9790000000007.
    for (int i = 0; i < entries; ++i)
        text += QStringLiteral("  - isbn: \"978%1\"\n    note: \"Title number %2 - Author %2\"\n"
                               "    alt_editions: {fr: \"979%1\"}\n")
                    .arg(i, 10, 10, QLatin1Char('0'))
                    .arg(i);
    return text;
}

// As the import page does with a list just pasted: validate, preview, then the import's parse.
// Two lists take turns, so that each round reads a text it has not read just before.
void ValidatePreviewParse5000(benchmark::State& state)
{
    // The second text differs only by a trailing comment, so it has the same 5,000 books but is
    // not equal to the first. A result remembered for the last text would therefore not help.
    const QString texts[] = {listOf(5000), listOf(5000) + QStringLiteral("# another\n")};
    int round = 0;
    for (auto _ : state) {
        const QString& text = texts[round++ % 2];
        benchmark::DoNotOptimize(CollectionImportService::validateYaml(text));
        benchmark::DoNotOptimize(CollectionImportService::getPreview(text, QStringLiteral("fr")));
        const CuratedList list = ReadingListReader::parse(text);
        if (list.books.size() != 5000)
            state.SkipWithError("wrong number of books");
    }
    state.counters["bytes"] = double(texts[0].toUtf8().size());
}

void RefuseAliasBomb(benchmark::State& state)
{
    // Each level names the previous one nine times: a reader that expands aliases would build
    // 9^n values.
    QString text = QStringLiteral("a0: &a0 [x, x, x, x, x, x, x, x, x]\n");
    // The text is plain ASCII, so characters count as bytes. The 200 left free hold the last
    // level, about 100 characters, and the two closing lines, so the list stays under the size
    // limit and has to be refused for its aliases, not its length.
    for (int i = 1; text.size() < ReadingListReader::kMaxBytes - 200; ++i)
        text += QStringLiteral("a%1: &a%1 [*a%2, *a%2, *a%2, *a%2, *a%2, *a%2, *a%2, *a%2, *a%2]\n")
                    .arg(i)
                    .arg(i - 1);
    text += QStringLiteral("title: bomb\nbooks: [*a9]\n");
    for (auto _ : state) {
        // validateYaml returns something only when it finds a problem, so an empty result means
        // that the list was accepted.
        if (!CollectionImportService::validateYaml(text))
            state.SkipWithError("the bomb was accepted");
    }
    state.counters["bytes"] = double(text.toUtf8().size());
}

void Export10000(benchmark::State& state)
{
    // Built once, outside the timed loop. The quotes and commas in the titles, and the accents and
    // ampersand in the collection's name, make the writer deal with characters that matter in
    // YAML.
    nlohmann::ordered_json books = nlohmann::ordered_json::array();
    for (int i = 0; i < 10000; ++i)
        books.push_back({{"isbn", "978" + std::to_string(1000000000 + i)},
                         {"title", "The collected adventures, \"volume\" " + std::to_string(i)},
                         {"author", "Author Number " + std::to_string(i % 5000)}});
    const Collection collection({.id = QStringLiteral("c"),
                                 .name = QStringLiteral("Été, polars & Co."),
                                 .description = QStringLiteral("Every book"),
                                 .source = QStringLiteral("manual")});
    for (auto _ : state)
        benchmark::DoNotOptimize(
            CollectionExportService::exportToYaml(collection, books, QDateTime::currentDateTime()));
}

// An outside catalogue that knows every ISBN, at once.
struct InstantCatalogue
{
    httplib::Server server;
    std::thread thread;
    InstantCatalogue()
    {
        // One handler takes every GET. Only the Open Library path gets a book, keyed by the same
        // bibkeys value that was asked for, as the client looks its answer up by that key; other
        // paths get 404.
        server.Get(".*", [](const httplib::Request& req, httplib::Response& res) {
            if (req.path != "/ol/api/books") {
                res.status = 404;
                return;
            }
            const std::string key = req.get_param_value("bibkeys");
            res.set_content(
                "{\"" + key +
                    "\": {\"title\": \"Found\", \"authors\": [{\"name\": \"A. Writer\"}],"
                    " \"publish_date\": \"2001\"}}",
                "application/json");
        });
        // Binding comes before the thread starts, so the port is known here. The wait below makes
        // sure that the server is accepting requests before anyone gets its address.
        const int port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const QByteArray base = "http://127.0.0.1:" + QByteArray::number(port);
        qputenv("VELLUMORA_OPENLIBRARY_URL", base + "/ol");
        // The other sources are pointed at a path that answers 404, so no look-up leaves the
        // machine.
        for (const char* name : {"VELLUMORA_GOOGLE_BOOKS_URL", "VELLUMORA_INVENTAIRE_URL",
                                 "VELLUMORA_BNF_URL", "VELLUMORA_OPENLIBRARY_COVERS_URL"})
            qputenv(name, base + "/none");
    }
    ~InstantCatalogue()
    {
        // stop() makes the listening call return; without it join() would wait forever.
        server.stop();
        thread.join();
    }
};

// `fresh`: entries the library lacks (looked up and created); otherwise catalogued books.
void ImportInto100k(benchmark::State& state, bool fresh)
{
    // Made once and kept until the process ends. It stands before openLibrary so that the
    // addresses are in the environment by then.
    static InstantCatalogue catalogue;
    static int next = 0;
    bench::Library& library = bench::openLibrary(100'000, "vellumora-reading-list-bench");
    // The benchmark library may call this function several times; a static initialiser runs the
    // setup on the first call only.
    static const bool setUp = [&] {
        runToEnd(library.bridge->setup(QStringLiteral("Bench")));
        return true;
    }();
    (void)setUp;
    const int entries = static_cast<int>(state.range(0));
    double totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CuratedList list;
        list.id = QStringLiteral("bench");
        list.title = {{QStringLiteral("default"), QStringLiteral("Bench")}};
        for (int i = 0; i < entries; ++i) {
            CuratedBook book;
            // Catalogued books are spread over the whole library; new ones are new each time.
            book.isbn = fresh ? QStringLiteral("979%1").arg(++next, 10, 10, QLatin1Char('0'))
                              : QStringLiteral("978%1").arg(1 + (i * 997) % 100'000, 10, 10,
                                                            QLatin1Char('0'));
            list.books.append(book);
        }
        CollectionImportService service(*library.bridge);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const CollectionImportResult result = runInEventLoop(
            service.importList(QStringLiteral("en"), list, QStringLiteral("to_read"), true));
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        // Makes sure that the time covers the full list; skipped entries would make the cost per
        // entry look too low.
        if (result.imported != entries)
            state.SkipWithError("entries were skipped");
    }
    // With 200 entries, 10 rounds and 4,000 ms in all, this gives 4000 / 2000 = 2 ms per entry.
    state.counters["ms_per_entry"] = totalMs / double(state.iterations() * entries);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("ValidatePreviewParse5000", ValidatePreviewParse5000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RefuseAliasBomb1MiB", RefuseAliasBomb)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Export10000", Export10000)->Unit(benchmark::kMillisecond);
    // Real time is used for the imports because they wait on work outside this thread, which its
    // processor time would leave out.
    if (bench::loadCore()) {
        benchmark::RegisterBenchmark("ImportCatalogued100kBridge", ImportInto100k, false)
            ->Arg(200)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("ImportNew100kBridge", ImportInto100k, true)
            ->Arg(50)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
