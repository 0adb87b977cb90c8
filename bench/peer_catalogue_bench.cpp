// links: vellumora_data native_lib_app_obj
// Peer catalogues at 10k and 100k books, against a vellumora-core process serving the catalogue
// on its peer listener:
//   - the application's catalogue cache: a full fetch (parsed and cached off the event loop;
//     "max_stall_ms" is the longest the event loop went without turning), a revisit answered
//     "not modified", and a delta of 100 changed books; "cache_bytes_per_json_byte" compares the
//     cached entry with the catalogue's JSON;
//   - the core's listener: the full answer, and "not modified".

#include "catalogue_fill.h"
#include "platform/in_memory_secure_store.h"
#include "run_to_end.h"
#include "services/api_service.h"
#include "services/auth_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <map>

using namespace vellumora;

namespace {

// BENCHMARK_MAIN makes no Qt application, so each benchmark calls this first: the first call
// builds the application and puts credentials in memory before an AuthService exists; later calls
// return the same object.
QCoreApplication& app()
{
    // QCoreApplication keeps references to argc and argv, so they are static and live as long as
    // it does.
    static int argc = 1;
    static char name[] = "peer_catalogue_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    static const bool stored = [] {
        AuthService::setStorage(std::make_shared<InMemorySecureStore>());
        return true;
    }();
    (void)stored;
    return instance;
}

// A library of `books` books served by a vellumora-core process on its peer listener.
class PeerLibrary
{
public:
    explicit PeerLibrary(int books)
        : dir_(std::filesystem::temp_directory_path() /
               ("vellumora-peer-catalogue-bench-" + std::to_string(books)))
    {
        // Leftovers of an earlier run go first, and the database is filled before the process that
        // serves it starts.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        bench::fillCatalogue(file(), books);
        process_.setProgram(QCoreApplication::applicationDirPath() +
                            QStringLiteral("/../bin/vellumora-core"));
        process_.setArguments({"--db", QString::fromStdString(file().string()), "--port", "0",
                               "--print-port", "--library-uuid", "peer-library"});
        process_.start();
        QByteArray output;
        // Output may come in pieces, so reading goes on until a whole line is there; it also ends
        // when nothing arrives for 60 s or the process exits.
        while (!output.contains('\n') && process_.waitForReadyRead(60000))
            output += process_.readAllStandardOutput();
        // The number starts after a five-character prefix: with the line break at index 10, mid(5,
        // 5) takes characters 5 to 9.
        const int apiPort = output.mid(5, output.indexOf('\n') - 5).trimmed().toInt();
        httplib::Client api("127.0.0.1", apiPort);
        // The printed port only serves the API; the peer listener is opened through it and answers
        // with its own port, the one the benchmarks use.
        const auto listener = api.Post("/api/devices/listener", R"({"address":"127.0.0.1"})",
                                       "application/json");
        port_ = nlohmann::ordered_json::parse(listener->body)["port"].get<int>();
    }
    ~PeerLibrary()
    {
        // The process gets up to 10 s to end before its folder is deleted, so that it no longer
        // works on the files.
        process_.terminate();
        process_.waitForFinished(10000);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path file() const { return dir_ / "peer.db"; }
    int port() const { return port_; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

    // Retitles `count` books, as edits in the library would.
    void change(int count, int round)
    {
        SQLite::Database db(file().string(), SQLite::OPEN_READWRITE);
        // The serving process has the same file open, so a write waits up to 5 s for its locks.
        db.setBusyTimeout(5000);
        SQLite::Statement s(db, "UPDATE books SET title = ? WHERE id = ?");
        SQLite::Transaction tx(db);
        for (int i = 1; i <= count; ++i) {
            s.bind(1, "Edited " + std::to_string(round) + "-" + std::to_string(i));
            // Spreads the edits over the table: 100 changes touch ids 7, 14 and so on to 700.
            s.bind(2, i * 7);
            s.exec();
            // SQLite refuses new bindings on a statement that has run until it is reset.
            s.reset();
        }
        // The edits become visible to the serving process together, here; an exception before this
        // rolls them back.
        tx.commit();
    }

private:
    std::filesystem::path dir_;
    QProcess process_;
    int port_ = 0;
};

PeerLibrary& library(int books)
{
    // One process for each size, shared by the benchmarks, so titles edited by one stay for the
    // next. Built after the application, the map is destroyed before it, while QProcess can still
    // rely on it.
    static std::map<int, std::unique_ptr<PeerLibrary>> libraries;
    auto& slot = libraries[books];
    if (!slot)
        slot = std::make_unique<PeerLibrary>(books);
    return *slot;
}

// Measures the longest pause of the event loop while `run` works.
template <class Run> double maxStallWhile(Run run)
{
    double maxStall = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // With a tick due each millisecond, a longer gap is time the loop was held: work that
        // blocks it for 40 ms delays the next tick by about as much. `run` must turn the loop
        // itself, or no tick arrives and the result stays 0.
        maxStall = std::max(maxStall, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    ticker.start(1);
    run();
    ticker.stop();
    return maxStall;
}

void CacheFullFetch(benchmark::State& state)
{
    app();
    auto& peer = library(static_cast<int>(state.range(0)));
    double stall = 0;
    double ratio = 0;
    for (auto _ : state) {
        // A new client each round, so that no catalogue is cached from the round before.
        ApiService api(AuthService(), QStringLiteral("http://127.0.0.1:1"));
        stall = std::max(stall, maxStallWhile([&] { runToEnd(api.getPeerBooksDelta(peer.url())); }));
        state.PauseTiming();
        // A second, untimed request, made only to learn the size of the JSON; a ratio of 0.5 means
        // the cached entry takes half as many bytes.
        httplib::Client listener("127.0.0.1", peer.port());
        const auto json = listener.Get("/api/books")->body.size();
        ratio = static_cast<double>(api.peerCatalogCache().bytes()) / static_cast<double>(json);
        state.ResumeTiming();
    }
    state.counters["max_stall_ms"] = stall;
    state.counters["cache_bytes_per_json_byte"] = ratio;
}
// Real time, because much of the work happens in the serving process and on other threads, which
// this thread's CPU time would miss.
BENCHMARK(CacheFullFetch)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void CacheRevisitNotModified(benchmark::State& state)
{
    app();
    auto& peer = library(static_cast<int>(state.range(0)));
    // One client for all rounds: the untimed first fetch fills the cache that the revisits are
    // checked against.
    ApiService api(AuthService(), QStringLiteral("http://127.0.0.1:1"));
    // A peer cursor so that the revisit asks for changes first, as the application does.
    runToEnd(api.getPeerBooksDelta(peer.url()));
    for (auto _ : state)
        runToEnd(api.getPeerBooksDelta(peer.url()));
}
BENCHMARK(CacheRevisitNotModified)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void CacheDeltaOf100Changes(benchmark::State& state)
{
    app();
    auto& peer = library(static_cast<int>(state.range(0)));
    ApiService api(AuthService(), QStringLiteral("http://127.0.0.1:1"));
    runToEnd(api.getPeerBooksDelta(peer.url()));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The round number gives the same books a new title each time, so each timed fetch has 100
        // changes to bring.
        peer.change(100, ++round);
        state.ResumeTiming();
        runToEnd(api.getPeerBooksDelta(peer.url()));
    }
}
BENCHMARK(CacheDeltaOf100Changes)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void ListenerFullAnswer(benchmark::State& state)
{
    app();
    auto& peer = library(static_cast<int>(state.range(0)));
    httplib::Client listener("127.0.0.1", peer.port());
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = listener.Get("/api/books")->body.size();
    // In millions of bytes: a body of 25,000,000 bytes shows as 25.
    state.counters["json_mb"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(ListenerFullAnswer)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void ListenerNotModified(benchmark::State& state)
{
    app();
    auto& peer = library(static_cast<int>(state.range(0)));
    httplib::Client listener("127.0.0.1", peer.port());
    // Keeps one connection open across rounds, so that connecting is not part of the time.
    listener.set_keep_alive(true);
    // Comes from one untimed full answer and stays valid because nothing edits the library during
    // the rounds.
    const auto tag = listener.Get("/api/books")->get_header_value("ETag");
    for (auto _ : state)
        benchmark::DoNotOptimize(listener.Get("/api/books", {{"If-None-Match", tag}})->status);
}
BENCHMARK(ListenerNotModified)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace

BENCHMARK_MAIN();
