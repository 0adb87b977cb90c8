// links: vellumora_data native_lib_app_obj
// Peer catalogues at 10k and 100k books, against a vellumora-core process serving the catalogue
// on its peer listener:
//   - the application's catalogue cache: a full fetch (parsed and cached off the event loop;
//     "max_stall_ms" is the longest the event loop went without turning), a revisit answered
//     "not modified", and a delta of 100 changed books; "cache_bytes_per_json_byte" compares the
//     cached entry with the catalogue's JSON. The full fetch is measured twice: from the core's
//     listener (which spends most of the time writing the answer), and from a loopback server
//     that serves the same answer already written, which leaves the application's own share;
//   - the core's listener: the full answer, and "not modified";
//   - an idle event loop's longest pause, the floor of the stall figures on a busy machine.

#include "fixtures/catalogue_fill.h"
#include "fixtures/core_process.h"
#include "fixtures/run_to_end.h"
#include "fixtures/stall_meter.h"
#include "platform/secure_store/in_memory_secure_store.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include "fixtures/qt_bench_main.h"
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

using namespace vellumora;

namespace {

// A library of `books` books served by a vellumora-core process on its peer listener.
class PeerLibrary
{
public:
    explicit PeerLibrary(int books)
        : dir_(std::filesystem::temp_directory_path() /
               ("vellumora-peer-catalogue-bench-" + std::to_string(books)))
    {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        bench::fillCatalogue(file(), books);
        // A public catalogue of about 300 bytes of JSON per book, as a typical library's: short
        // descriptions, no summaries.
        {
            SQLite::Database db(file().string(), SQLite::OPEN_READWRITE);
            db.exec("UPDATE books SET summary = NULL, publisher = NULL");
        }
        const int apiPort =
            bench::startCoreProcess(process_, file(), QStringLiteral("peer-library"));
        httplib::Client api("127.0.0.1", apiPort);
        const auto listener =
            api.Post("/api/devices/listener", R"({"address":"127.0.0.1"})", "application/json");
        port_ = nlohmann::ordered_json::parse(listener->body)["port"].get<int>();
    }
    ~PeerLibrary()
    {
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
        db.setBusyTimeout(5000);
        SQLite::Statement s(db, "UPDATE books SET title = ? WHERE id = ?");
        SQLite::Transaction tx(db);
        for (int i = 1; i <= count; ++i) {
            s.bind(1, "Edited " + std::to_string(round) + "-" + std::to_string(i));
            s.bind(2, i * 7);
            s.exec();
            s.reset();
        }
        tx.commit();
    }

private:
    std::filesystem::path dir_;
    QProcess process_;
    int port_ = 0;
};

PeerLibrary& library(int books)
{
    static std::map<int, std::unique_ptr<PeerLibrary>> libraries;
    auto& slot = libraries[books];
    if (!slot)
        slot = std::make_unique<PeerLibrary>(books);
    return *slot;
}

// A loopback server that serves a catalogue answer already written (taken once from the peer's
// listener), with its entity tag and cursor.
class StoredAnswer
{
public:
    explicit StoredAnswer(PeerLibrary& peer)
    {
        httplib::Client listener("127.0.0.1", peer.port());
        const auto answer = listener.Get("/api/books?owned_only=true");
        body_ = answer->body;
        tag_ = answer->get_header_value("ETag");
        cursor_ = answer->get_header_value("X-Catalog-Cursor");
        server_.Get("/api/books", [this](const httplib::Request&, httplib::Response& res) {
            res.set_header("ETag", tag_);
            res.set_header("X-Catalog-Cursor", cursor_);
            res.set_content(body_, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~StoredAnswer()
    {
        server_.stop();
        thread_.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    std::size_t bytes() const { return body_.size(); }

private:
    std::string body_;
    std::string tag_;
    std::string cursor_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// Fetches through the cache; a failure ends the program with its reason.
QCoro::Task<bool> fetch(ApiService& api, QString url)
{
    try {
        co_await api.getPeerBooksDelta(url);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fetch failed: %s\n", e.what());
        std::exit(1);
    }
    co_return true;
}

// Measures the longest pause of the event loop while `run` works.
template <class Run> double maxStallWhile(Run run)
{
    const bench::StallMeter meter;
    run();
    return meter.longestMs();
}

// Full fetches of `url`, each into a fresh cache.
void measureFullFetches(benchmark::State& state, const QString& url, std::size_t jsonBytes)
{
    double stall = 0;
    double ratio = 0;
    for (auto _ : state) {
        ApiService api(AuthService(), QStringLiteral("http://127.0.0.1:1"));
        stall = std::max(stall, maxStallWhile([&] { runToEnd(fetch(api, url)); }));
        state.PauseTiming();
        ratio =
            static_cast<double>(api.peerCatalogCache().bytes()) / static_cast<double>(jsonBytes);
        state.ResumeTiming();
    }
    state.counters["max_stall_ms"] = stall;
    state.counters["cache_bytes_per_json_byte"] = ratio;
    state.counters["json_mb"] = static_cast<double>(jsonBytes) / 1e6;
}

void CacheFullFetch(benchmark::State& state)
{
    auto& peer = library(static_cast<int>(state.range(0)));
    httplib::Client listener("127.0.0.1", peer.port());
    const auto json = listener.Get("/api/books?owned_only=true")->body.size();
    measureFullFetches(state, peer.url(), json);
}
BENCHMARK(CacheFullFetch)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void CacheFullFetchOfWrittenAnswer(benchmark::State& state)
{
    StoredAnswer peer(library(static_cast<int>(state.range(0))));
    measureFullFetches(state, peer.url(), peer.bytes());
}
BENCHMARK(CacheFullFetchOfWrittenAnswer)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// The longest pause of an idle event loop over the same span, on this machine as loaded now: the
// floor under "max_stall_ms" above (a busy machine may not run the loop's thread at once).
void IdleEventLoopStall(benchmark::State& state)
{
    double stall = 0;
    for (auto _ : state) {
        stall = std::max(stall, maxStallWhile([] {
                             QElapsedTimer spent;
                             spent.start();
                             while (spent.elapsed() < 1500)
                                 QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                         }));
    }
    state.counters["max_stall_ms"] = stall;
}
BENCHMARK(IdleEventLoopStall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void CacheRevisitNotModified(benchmark::State& state)
{
    auto& peer = library(static_cast<int>(state.range(0)));
    ApiService api(AuthService(), QStringLiteral("http://127.0.0.1:1"));
    // A peer cursor so that the revisit asks for changes first, as the application does.
    runToEnd(fetch(api, peer.url()));
    for (auto _ : state)
        runToEnd(fetch(api, peer.url()));
}
BENCHMARK(CacheRevisitNotModified)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void CacheDeltaOf100Changes(benchmark::State& state)
{
    auto& peer = library(static_cast<int>(state.range(0)));
    ApiService api(AuthService(), QStringLiteral("http://127.0.0.1:1"));
    runToEnd(fetch(api, peer.url()));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        peer.change(100, ++round);
        state.ResumeTiming();
        runToEnd(fetch(api, peer.url()));
    }
}
BENCHMARK(CacheDeltaOf100Changes)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void ListenerFullAnswer(benchmark::State& state)
{
    auto& peer = library(static_cast<int>(state.range(0)));
    httplib::Client listener("127.0.0.1", peer.port());
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = listener.Get("/api/books")->body.size();
    state.counters["json_mb"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(ListenerFullAnswer)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void ListenerNotModified(benchmark::State& state)
{
    auto& peer = library(static_cast<int>(state.range(0)));
    httplib::Client listener("127.0.0.1", peer.port());
    listener.set_keep_alive(true);
    const auto tag = listener.Get("/api/books")->get_header_value("ETag");
    for (auto _ : state)
        benchmark::DoNotOptimize(listener.Get("/api/books", {{"If-None-Match", tag}})->status);
}
BENCHMARK(ListenerNotModified)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

// A program of this build with its own folder, stopped at the end; answers what it printed first.
class Program
{
public:
    Program(const QString& name, QStringList args, const QString& firstLinePart)
    {
        process_.setProgram(QCoreApplication::applicationDirPath() + "/../bin/" + name);
        process_.setArguments(std::move(args));
        process_.start();
        while (!output_.contains(firstLinePart.toUtf8()) && process_.waitForReadyRead(60000))
            output_ += process_.readAllStandardOutput();
    }
    ~Program()
    {
        process_.terminate();
        process_.waitForFinished(10000);
    }
    const QByteArray& output() const { return output_; }

private:
    QProcess process_;
    QByteArray output_;
};

nlohmann::ordered_json call(httplib::Client& client, const char* method, const std::string& path,
                            const nlohmann::ordered_json& body = nullptr)
{
    const auto text = body.is_null() ? std::string() : body.dump();
    const auto result = std::string(method) == "GET" ? client.Get(path)
                                                     : client.Post(path, text, "application/json");
    return result ? nlohmann::ordered_json::parse(result->body, nullptr, false)
                  : nlohmann::ordered_json();
}

// One page of 50 books asked through the relay: library A's core deposits the request in B's
// mailbox on a hub process, B's core answers into A's mailbox, A's core hands the page back.
void RelayPageRoundTrip(benchmark::State& state)
{
    // Both cores and the hub run on loopback.
    qputenv("VELLUMORA_ALLOW_LOOPBACK_PEERS", "1");
    const auto dir = std::filesystem::temp_directory_path() / "vellumora-relay-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const QString folder = QString::fromStdString(dir.string());
    bench::fillCatalogue(dir / "b.db", 1000);
    Program hub("vellumora-hub", {"--port", "0", "--bind", "127.0.0.1", "--db", folder + "/hub.db"},
                "listening on");
    const auto at = hub.output().indexOf("http://");
    const std::string hubUrl = hub.output().mid(at).split('\n').first().trimmed().toStdString();
    auto core = [&](const char* db, const char* uuid) {
        return std::make_unique<Program>("vellumora-core",
                                         QStringList{"--db", folder + "/" + db, "--port", "0",
                                                     "--print-port", "--library-uuid", uuid,
                                                     "--hub-url", QString::fromStdString(hubUrl)},
                                         "\n");
    };
    const auto a = core("a.db", "library-a");
    const auto b = core("b.db", "library-b");
    const auto port = [](const Program& p) {
        return p.output().mid(5).split('\n').first().trimmed().toInt();
    };
    httplib::Client onA("127.0.0.1", port(*a));
    httplib::Client onB("127.0.0.1", port(*b));
    onA.set_read_timeout(std::chrono::seconds(120));
    for (auto* client : {&onA, &onB}) {
        call(*client, "POST", "/api/setup", {{"library_name", "Bench"}});
        call(*client, "POST", "/api/peers/relay/setup", {{"relay_url", hubUrl}});
    }
    const auto configA = call(onA, "GET", "/api/config");
    const auto configB = call(onB, "GET", "/api/config");
    const auto save = [](const nlohmann::ordered_json& config, const char* name) {
        return nlohmann::ordered_json{{"name", name},
                                      {"url", ""},
                                      {"ed25519_public_key", config["ed25519_public_key"]},
                                      {"relay_url", config["relay_url"]},
                                      {"mailbox_id", config["mailbox_id"]},
                                      {"relay_write_token", config["relay_write_token"]}};
    };
    const auto savedB = call(onA, "POST", "/api/peers/connect", save(configB, "B"));
    call(onB, "POST", "/api/peers/connect", save(configA, "A"));
    const auto peerId = savedB.value("id", 0);
    std::size_t books = 0;
    for (auto _ : state) {
        const auto page = call(onA, "POST", "/api/peers/relay/library_request",
                               {{"peer_id", peerId}, {"request_type", "page"}, {"limit", 50}});
        books = page.contains("books") ? page["books"].size() : 0;
        if (books == 0) {
            std::fprintf(stderr, "no page: %s\n", page.dump().c_str());
            break;
        }
    }
    state.counters["books"] = static_cast<double>(books);
}
BENCHMARK(RelayPageRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // No credential store on a benchmark machine; the session token is kept in memory.
    AuthService::setStorage(std::make_shared<InMemorySecureStore>());
    return runQtBenchmarks(argc, argv);
}
