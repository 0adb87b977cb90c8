// links: native_lib_app_obj
// The whole-catalogue export (GET /api/export) and import (POST /api/import) of the local API:
// the document written from the store, the same through the HTTP server, and the document read
// back into a fresh library. Catalogues of 10k and 100k realistic books with a copy each, a note
// every tenth book and a sale every fiftieth, built once per size in a temporary folder. The
// rates are in bytes of the document per second.

#include "core/base/httplib_config.h"
#include "core/core_context.h"
#include "core/http/local_server.h"
#include "core/transfer/catalogue_export.h"
#include "core/transfer/catalogue_import.h"

#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>

using namespace vellumora;

namespace {

const std::filesystem::path& folder()
{
    // The initialiser runs once per process. It clears whatever an earlier run left, so the
    // library files are filled from nothing and the fixed ids cannot collide with old rows.
    static const auto dir = [] {
        auto d = std::filesystem::temp_directory_path() / "vellumora-export-bench";
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

void fillCatalogue(const std::filesystem::path& file, int count)
{
    auto db = core::store::Database::open(file);
    db->write([&](SQLite::Database& conn) {
        // Numbered parameters let one value fill several columns: ?1 is both the id and the shelf
        // position, ?11 the created, updated and added dates. The statements are prepared once and
        // reused for all rows.
        SQLite::Statement book(
            conn, "INSERT INTO books (id, title, author, isbn, summary, publisher, "
                  "publication_year, cover_url, reading_status, shelf_position, subjects, "
                  "created_at, updated_at, owned, price, private, page_count, added_at) VALUES "
                  "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?1, ?10, ?11, ?11, 1, 12.5, 0, ?12, ?11)");
        // A copy takes the id of its book, which is why the sale below can bind one number as both
        // copy_id and book_id.
        SQLite::Statement copy(conn, "INSERT INTO copies (id, book_id, library_id, status, "
                                     "created_at, updated_at) VALUES (?1, ?1, 1, ?2, ?3, ?3)");
        SQLite::Statement note(conn, "INSERT INTO book_notes (book_id, content, page, created_at, "
                                     "updated_at) VALUES (?1, ?2, ?3, ?4, ?4)");
        SQLite::Statement sale(conn, "INSERT INTO sales (copy_id, book_id, sale_price, sold_at, "
                                     "created_at, updated_at) VALUES (?1, ?1, 7.5, ?2, ?2, ?2)");
        const std::string summary =
            "Une histoire de mer et de vent, \"racontée\" à voix basse — " + std::string(160, 's');
        const std::string now = "2024-01-01T10:00:00.000Z";
        for (int i = 1; i <= count; ++i) {
            const std::string n = std::to_string(i);
            book.bind(1, i);
            book.bind(2, "Les aventures complètes, volume " + n);
            book.bind(3, "Auteur numéro " + std::to_string(i % 5000));
            // Pads the number to ten digits after the prefix: 42 gets eight zeros and becomes
            // "9780000000042". The min keeps the unsigned subtraction from wrapping around if the
            // number were ever longer than ten digits.
            book.bind(4, "978" + std::string(10 - std::min<std::size_t>(10, n.size()), '0') + n);
            book.bind(5, summary);
            book.bind(6, "Éditions " + std::to_string(i % 300));
            book.bind(7, 1900 + i % 124);
            book.bind(8, "https://covers.example.org/b/id/" + n + "-M.jpg");
            book.bind(9, i % 3 ? "to_read" : "read");
            book.bind(10, R"(["Fiction","Fiction > Aventure"])");
            book.bind(11, now);
            book.bind(12, 200 + i % 400);
            book.exec();
            // A statement that has run must be reset before it can be bound and executed again.
            // The reset keeps the old bindings, so each round has to bind every parameter anew, as
            // it does here.
            book.reset();
            copy.bind(1, i);
            // Uses the same condition as the sale further down, so a copy is "sold" exactly when a
            // sale row is written for it. Change both together.
            copy.bind(2, i % 50 ? "available" : "sold");
            copy.bind(3, now);
            copy.exec();
            copy.reset();
            // With 10,000 books this makes 1,000 notes, and the sales below come to 200. The page
            // wraps at 300, so book 310 has its note on page 10 and book 300 on page 0.
            if (i % 10 == 0) {
                note.bind(1, i);
                note.bind(2, "Relire la page " + n);
                note.bind(3, i % 300);
                note.bind(4, now);
                note.exec();
                note.reset();
            }
            if (i % 50 == 0) {
                sale.bind(1, i);
                sale.bind(2, now);
                sale.exec();
                sale.reset();
            }
        }
    });
}

// Opens (building it on first use) the library of `count` books as the core's database.
std::filesystem::path useCatalogue(int count)
{
    static std::map<int, std::filesystem::path> built;
    if (!built.count(count)) {
        const auto file = folder() / ("books-" + std::to_string(count) + ".db");
        fillCatalogue(file, count);
        built[count] = file;
    }
    // Done on every call, even for a library already built, because another benchmark may have
    // left the core on a different file.
    core::CoreContext::instance().initBackend(built[count].string());
    return built[count];
}

void ExportFromTheStore(benchmark::State& state)
{
    useCatalogue(static_cast<int>(state.range(0)));
    // Taken after useCatalogue, which is what makes the core's database the one of the requested
    // size.
    auto db = core::CoreContext::instance().database();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto document = core::transfer::CatalogueExport::write(*db);
        bytes = document.size();
        benchmark::DoNotOptimize(document.data());
    }
    // Multiplies the size of the last document by the iterations, which holds because nothing
    // changes the store between them.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["document_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(ExportFromTheStore)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void ExportThroughTheLocalApi(benchmark::State& state)
{
    useCatalogue(static_cast<int>(state.range(0)));
    // Port 0 leaves the choice of a free port to the system, so the client must use the one that
    // start returns.
    const auto port = core::http::LocalServer::instance().start(0);
    httplib::Client client("127.0.0.1", port);
    // Lets the client wait up to 120 seconds for data, as the server may need a while to produce a
    // document of this size.
    client.set_read_timeout(120, 0);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto response = client.Get("/api/export");
        // The result is empty when the request itself failed, so it is tested before the status is
        // read. The break leaves only the loop, and the server is still stopped below.
        if (!response || response->status != 200) {
            state.SkipWithError("export failed");
            break;
        }
        bytes = response->body.size();
    }
    core::http::LocalServer::instance().stop();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
// Real time is needed for a true rate here: the server answers on threads of its own, whose work
// the CPU time of the benchmark's thread would leave out.
BENCHMARK(ExportThroughTheLocalApi)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void ImportIntoALibrary(benchmark::State& state)
{
    useCatalogue(static_cast<int>(state.range(0)));
    // The document has to be written before the core switches to the import library. It is held as
    // a value, so it outlasts that switch.
    const auto document =
        core::transfer::CatalogueExport::write(*core::CoreContext::instance().database());
    // Into a library of its own, so the catalogues built for the other runs stay as they are.
    core::CoreContext::instance().initBackend(
        (folder() / ("import-" + std::to_string(state.range(0)) + ".db")).string());
    // Asked for again after the switch, so that the import goes into the new library and not into
    // the catalogue just exported.
    auto db = core::CoreContext::instance().database();
    for (auto _ : state)
        benchmark::DoNotOptimize(core::transfer::CatalogueImport::replace(*db, document));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
BENCHMARK(ImportIntoALibrary)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
