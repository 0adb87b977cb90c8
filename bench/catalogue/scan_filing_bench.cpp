// links: vellumora_ui native_lib_app_obj PkgConfig::HTTPLIB
// Filing a batch of 500 typed ISBNs onto a shelf in a library of 10k books, as the batch scan
// screen does: for each ISBN the library check and the look-up (answered by a catalogue on
// loopback), queueing, then the commit that creates every book with the shelf in its subjects.
// The pause the screen keeps after each ISBN is set to zero: the figure is our own work per ISBN.
// Target: at most 20 ms per ISBN.
//
// The catalogue is written straight into the library file by this program; the core that serves
// it is the one the application loads (VELLUMORA_CORE_DIR names its folder).

#include "fixtures/open_library.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "data/repositories_impl/copy_repository_impl.h"
#include "platform/secure_store/in_memory_secure_store.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "src/native/native_lib.h"
#include "ui/acquisition/scan_screen_controller.h"
#include "ui/elements/sheets/snack_bar_host.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace vellumora;

namespace {

constexpr int kBatch = 500;
constexpr int kLibrary = 10'000;

// A catalogue that knows every ISBN it is asked for.
class LoopbackCatalogue
{
public:
    LoopbackCatalogue()
    {
        server_.Get(
            R"(/api/lookup/([0-9X]+))", [](const httplib::Request& req, httplib::Response& res) {
                res.set_content(R"({"title":"Filed Book )" + req.matches[1].str() +
                                    R"(","authors":["Ann Author"],"publisher":"Loopback Press",)"
                                    R"("publication_year":"2001","summary":"A book to file."})",
                                "application/json");
            });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackCatalogue()
    {
        server_.stop();
        thread_.join();
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Valid ISBN-13s under 979, none of them in the library yet.
QString nextIsbn()
{
    static long long serial = 100'000'000;
    const QString body = QStringLiteral("979") + QString::number(serial++);
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (body[i].digitValue()) * (i % 2 ? 3 : 1);
    return body + QString::number((10 - sum % 10) % 10);
}

void runToEnd(QCoro::Task<void> task)
{
    bool done = false;
    QEventLoop loop;
    [](QCoro::Task<void> t, bool& d, QEventLoop& l) -> QCoro::Task<void> {
        co_await std::move(t);
        d = true;
        l.quit();
    }(std::move(task), done, loop);
    if (!done)
        loop.exec();
}

void fileOntoShelf(benchmark::State& state)
{
    bench::Library& library = bench::openLibrary(kLibrary, "vellumora-scan-filing-bench");
    static LoopbackCatalogue catalogue;
    ApiService lookups(AuthService(), catalogue.base());
    BookRepositoryImpl books(*library.bridge);
    CopyRepositoryImpl copies(*library.bridge);
    SnackBarHost snacks;
    bool filed = false;
    for (auto _ : state) {
        state.PauseTiming();
        QStringList isbns;
        for (int i = 0; i < kBatch; ++i)
            isbns << nextIsbn();
        ScanServices services{
            books,
            copies,
            snacks,
            [](const char* key) { return QString::fromLatin1(key); },
            [&lookups](QString isbn) { return lookups.lookupBook(isbn); },
            []() -> QCoro::Task<bool> { co_return true; },
            [](QString, std::int64_t) -> QCoro::Task<void> { co_return; },
            [](QString, QVariantMap) {},
            [&filed](QVariant result) { filed = result.toBool(); },
            [] {},
            [] {},
            [] {},
        };
        ScanScreenController screen(
            ScanArgs::fromMap({{QStringLiteral("batch"), true},
                               {QStringLiteral("shelfId"), QStringLiteral("Attic > Crates")}}),
            std::move(services));
        screen.setPauseMs(0);
        state.ResumeTiming();

        for (const QString& isbn : isbns)
            runToEnd(screen.handleBatchScan(isbn));
        runToEnd(screen.commitBatch());

        if (!filed || screen.queueLength() != kBatch)
            state.SkipWithError("the batch was not filed");
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["ms_per_isbn"] =
        benchmark::Counter(double(state.iterations() * kBatch) / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char** argv)
{
    return bench::runCoreBenchmarks(argc, argv, [] {
        benchmark::RegisterBenchmark("FileTypedIsbnsOntoShelf", fileOntoShelf)
            ->Arg(kBatch)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    });
}
