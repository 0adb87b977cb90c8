// links: vellumora_ui native_lib_app_obj PkgConfig::SODIUM
// Linked-device sync between this process's core and a second vellumora-core process on
// loopback: a push of 10k queued operations and a pull of 10k, each over as many sync calls as the
// core's 20 s budget per call needs (the counter "calls"); what sealing one 500-operation batch
// both ways costs next to its exchange ("sealing_share_pct"); the backfill of a 100k-book library;
// a copy of a 100k-book library with a copy of each book taken in by its clone's last step
// (every synced table under its rows' identities; "rows" counts them, "peak_rss_mib" is the most
// this process held resident meanwhile, "start_rss_mib" what it held as it began, the source's
// document among it; the log is copied into the file after the clock stops, as the core does it
// after it answered); the core's review of 10k received operations, each
// against this library's rows as they are; and the review page's model of 10k waiting operations.

#include "core/core_context.h"
#include "core/crypto/sodium_support.h"
#include "core/devices/linked_device_repository.h"
#include "core/devices/local_installation.h"
#include "core/devices/sync/cloned_rows.h"
#include "core/devices/sync/device_sync_client.h"
#include "core/devices/sync/sync_backfill.h"
#include "core/devices/sync/sync_queue.h"
#include "core/transfer/catalogue_export.h"
#include "fixtures/catalogue_fill.h"
#include "fixtures/core_process.h"
#include "fixtures/fresh_process.h"
#include "ui/devices/sync_review/pending_op_list_model.h"

#include <QCoreApplication>
#include <QProcess>

#include "fixtures/qt_bench_main.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <malloc.h>
#include <sodium.h>

#include <chrono>

using namespace vellumora;
using nlohmann::ordered_json;

namespace {

constexpr int kOperations = 10'000;

// A device paired and confirmed on this side, as after its check code was compared.
std::int32_t linkConfirmed(core::store::Database& db, const std::string& name,
                           std::span<const std::uint8_t> ed25519,
                           std::span<const std::uint8_t> x25519)
{
    core::devices::LinkedDeviceRepository devices(db);
    const auto id = devices.link(name, ed25519, x25519, std::string("000 000"));
    devices.confirm(id);
    return id;
}

std::filesystem::path benchDir(const char* name)
{
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The second installation: its own library file with 10k books queued for this one, its device
// listener on 127.0.0.1.
class OfficeProcess
{
public:
    OfficeProcess(const std::filesystem::path& dir, std::span<const std::uint8_t> laptopEd25519,
                  std::span<const std::uint8_t> laptopX25519)
    {
        const auto file = dir / "office.db";
        {
            auto db = core::store::Database::open(file);
            linkConfirmed(*db, "Laptop", laptopEd25519, laptopX25519);
        }
        bench::fillCatalogue(file, kOperations);
        const int apiPort =
            bench::startCoreProcess(process_, file, QStringLiteral("bench-library"));
        httplib::Client api("127.0.0.1", apiPort);
        const auto listener =
            api.Post("/api/devices/listener", R"({"address":"127.0.0.1"})", "application/json");
        url = "http://127.0.0.1:" +
              std::to_string(ordered_json::parse(listener->body)["port"].get<int>());
        const auto config = ordered_json::parse(api.Get("/api/config")->body);
        ed25519 = *core::crypto::fromHex(config["ed25519_public_key"].get<std::string>(), 32);
        x25519 = *core::crypto::fromHex(config["x25519_public_key"].get<std::string>(), 32);
    }
    ~OfficeProcess()
    {
        process_.terminate();
        process_.waitForFinished(10000);
    }

    std::string url;
    std::vector<std::uint8_t> ed25519, x25519;

private:
    QProcess process_;
};

// Syncs in `direction` until `count` operations went that way; answers the number of calls and
// how many went.
std::pair<int, std::int64_t> syncAll(std::int32_t device, const std::string& url,
                                     const char* direction, std::int64_t count)
{
    std::int64_t moved = 0;
    int calls = 0;
    while (moved < count && calls < 50) {
        const auto result =
            core::devices::DeviceSyncClient(core::devices::LocalInstallation::current())
                .sync(device, direction, url);
        moved += std::string(direction) == "push" ? result.sentCount : result.receivedCount;
        ++calls;
        if (result.sentCount + result.receivedCount == 0)
            break;
    }
    return {calls, moved};
}

void PushAndPullOf10kOperations(benchmark::State& state)
{
    // Each repetition on libraries of its own, in a folder of its own: the core keeps the library
    // it opened, and would go on with the file an earlier repetition left (its identity's key
    // file deleted with the folder) were the same path filled again.
    static int run = 0;
    static std::filesystem::path previous;
    const auto dir = benchDir(("vellumora-device-sync-bench-" + std::to_string(++run)).c_str());
    bench::fillCatalogue(dir / "laptop.db", kOperations);
    core::CoreContext::instance().initBackend((dir / "laptop.db").string());
    if (!previous.empty())
        std::filesystem::remove_all(previous);
    previous = dir;
    bool created = false;
    core::CoreContext::instance().initIdentity("bench-library", created);
    const auto laptop = core::devices::LocalInstallation::current();
    OfficeProcess office(dir, laptop.keys->ed25519(), laptop.keys->x25519());
    const auto device = linkConfirmed(*laptop.database, "Office", office.ed25519, office.x25519);
    core::devices::SyncBackfill(*laptop.database).run();

    double pushMs = 0, pullMs = 0;
    std::pair<int, std::int64_t> push, pull;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        push = syncAll(device, office.url, "push", kOperations);
        const auto pushed = std::chrono::steady_clock::now();
        pull = syncAll(device, office.url, "pull", kOperations);
        const auto pulled = std::chrono::steady_clock::now();
        pushMs = std::chrono::duration<double, std::milli>(pushed - started).count();
        pullMs = std::chrono::duration<double, std::milli>(pulled - pushed).count();
    }
    state.counters["push_ms"] = pushMs;
    state.counters["push_calls"] = push.first;
    state.counters["pushed"] = static_cast<double>(push.second);
    state.counters["pull_ms"] = pullMs;
    state.counters["pull_calls"] = pull.first;
    state.counters["pulled"] = static_cast<double>(pull.second);
    // One 500-operation batch: its share of the exchange, against what sealing and opening a body
    // of that size both ways costs.
    const double batchMs = pushMs / (kOperations / 500.0);
    std::string body = "[";
    for (int i = 0; i < 500; ++i)
        body += R"({"id":)" + std::to_string(i) +
                R"(,"entity_type":"book","entity_id":1,"operation":"INSERT","payload":")" +
                std::string(420, 'p') + R"(","created_at":"2024-01-01T10:00:00Z"},)";
    body.back() = ']';
    unsigned char pk[crypto_box_PUBLICKEYBYTES], sk[crypto_box_SECRETKEYBYTES];
    crypto_box_keypair(pk, sk);
    std::vector<unsigned char> sealed(body.size() + crypto_box_MACBYTES), opened(body.size());
    unsigned char nonce[crypto_box_NONCEBYTES];
    randombytes_buf(nonce, sizeof nonce);
    const auto sealStart = std::chrono::steady_clock::now();
    for (int way = 0; way < 2; ++way) {
        crypto_box_easy(sealed.data(), reinterpret_cast<const unsigned char*>(body.data()),
                        body.size(), nonce, pk, sk);
        if (crypto_box_open_easy(opened.data(), sealed.data(), sealed.size(), nonce, pk, sk) != 0)
            state.SkipWithError("a sealed body did not open");
    }
    const double sealMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sealStart)
            .count();
    state.counters["batch_ms"] = batchMs;
    state.counters["sealing_ms"] = sealMs;
    state.counters["sealing_share_pct"] = 100.0 * sealMs / std::max(batchMs - sealMs, 1e-3);
}
BENCHMARK(PushAndPullOf10kOperations)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BackfillOf100kBooks(benchmark::State& state)
{
    const auto dir = benchDir("vellumora-device-backfill-bench");
    bench::fillCatalogue(dir / "library.db", 100'000);
    auto db = core::store::Database::open(dir / "library.db");
    std::vector<std::uint8_t> ed(32, 1), x(32, 2);
    core::devices::LinkedDeviceRepository(*db).link("Office", ed, x);
    std::uint32_t queued = 0;
    for (auto _ : state)
        queued = core::devices::SyncBackfill(*db).run();
    state.counters["queued"] = queued;
}
BENCHMARK(BackfillOf100kBooks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void CloneTakeOverOf100kBooks(benchmark::State& state)
{
    const auto dir = benchDir("vellumora-clone-take-bench");
    bench::fillCatalogue(dir / "source.db", 100'000);
    bench::addCopies(dir / "source.db");
    const auto document =
        core::transfer::CatalogueExport::write(*core::store::Database::open(dir / "source.db"));
    std::int64_t rows = 0;
    int run = 0;
    double peakMiB = 0, startMiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto target = core::store::Database::open(dir / ("copy-" + std::to_string(++run) + ".db"));
        // What filling the source's file left in this process's heap is not the target's.
        malloc_trim(0);
        bench::resetPeakResident();
        startMiB = bench::statusMiB("VmRSS");
        state.ResumeTiming();
        rows = 0;
        // As the clone's commit writes it (devices/sync/library_clone.h).
        target->writeBulk([&](SQLite::Database& connection) {
            for (const auto& [table, count] : core::devices::ClonedRows::take(connection, document))
                rows += count;
        });
        state.PauseTiming();
        peakMiB = bench::statusMiB("VmHWM");
        // The core copies the log into the file after it answered, on a thread of its own.
        target.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["peak_rss_mib"] = peakMiB;
    state.counters["start_rss_mib"] = startMiB;
    state.counters["document_mb"] = static_cast<double>(document.size()) / 1e6;
}
BENCHMARK(CloneTakeOverOf100kBooks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void ReviewListOf10kReceivedOperations(benchmark::State& state)
{
    const auto dir = benchDir("vellumora-review-list-bench");
    bench::fillCatalogue(dir / "office.db", kOperations);
    auto office = core::store::Database::open(dir / "office.db");
    auto laptop = core::store::Database::open(dir / "laptop.db");
    std::vector<std::uint8_t> ed(32, 1), x(32, 2);
    const auto toLaptop = linkConfirmed(*office, "Laptop", ed, x);
    const auto fromOffice = linkConfirmed(*laptop, "Office", x, ed);
    core::devices::SyncBackfill(*office).run();
    core::devices::SyncQueue outbox(*office);
    core::devices::SyncQueue inbox(*laptop);
    for (auto batch = outbox.outgoing(toLaptop, 500); !batch.empty();
         batch = outbox.outgoing(toLaptop, 500)) {
        inbox.receive(fromOffice, batch);
        outbox.dropDelivered(toLaptop, batch.back().id);
    }
    std::size_t listed = 0;
    for (auto _ : state)
        listed = inbox.pendingReview().size();
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(ReviewListOf10kReceivedOperations)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReviewModelOf10kOperations(benchmark::State& state)
{
    std::vector<protocol::CorePendingReviewOp> waiting;
    for (int i = 0; i < kOperations; ++i) {
        const std::string title = "The collected adventures, volume " + std::to_string(i);
        waiting.push_back(
            {i, "book", i, i % 3 ? "INSERT" : "UPDATE",
             R"({"title":")" + title + R"(","author":"Author Number 12"})", "device:Office PC",
             "2024-03-01T07:04:00Z", "uid-" + std::to_string(i),
             R"({"state":"ready","reason":null,"local":{"entity_type":"book","title":")" + title +
                 R"(","author":"Author Number 12"},"incoming":null,"changes":[{"field":"title","here":")" +
                 title + R"(","incoming":")" + title + R"(, revised"}],"goes_with":{}})"});
    }
    const PendingOpWords words(
        [](const QString& key) { return key; },
        [](const QString& key, qint64 count) { return key + QString::number(count); });
    PendingOpListModel model;
    for (auto _ : state) {
        model.setOperations(waiting, words);
        // What the first screenful of cards reads.
        for (int row = 0; row < 20; ++row)
            for (const int role : {PendingOpListModel::TimeRole, PendingOpListModel::HeadlineRole,
                                   PendingOpListModel::ChangesRole, PendingOpListModel::FromRole})
                benchmark::DoNotOptimize(model.data(model.index(row, 0), role));
    }
}
BENCHMARK(ReviewModelOf10kOperations)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
