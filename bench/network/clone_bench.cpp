// links: vellumora_ui native_lib_app_obj
// Copying a library from another installation, as the link-device page runs it: a vellumora-core
// process on loopback holds the source library (10k and 100k books, each with a copy, 3
// contacts), this process's
// core (through the bridge, as in the application) takes the copy. One run is the whole join:
// the pairing with the source's code, both check codes confirmed, the copy fetched sealed over the
// pairing, and the take-over (the UUID, then the copy's books and contacts with the library's
// identity in one transaction). Counters: "books_per_s", "copied", and the seconds of each step:
// "verify_s" (the pairing), "copy_s" (the sealed copy fetched and opened), "finish_s" (the
// take-over), and "peak_rss_mib", the most this process (the target's core and the page's
// controller) held resident during the join, beside "start_rss_mib", what it held as the join
// began.

#include "fixtures/catalogue_fill.h"
#include "fixtures/core_process.h"
#include "fixtures/fresh_process.h"
#include "fixtures/qt_bench_main.h"
#include "fixtures/run_to_end.h"
#include "platform/secure_store/in_memory_secure_store.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"
#include "ui/devices/link/link_device_controller.h"
#include "ui/devices/link/link_device_services.h"
#include "ui/elements/sheets/snack_bar_host.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <malloc.h>

#include <cstdio>

using namespace vellumora;
using nlohmann::ordered_json;

namespace {

std::filesystem::path cloneBenchDir(const std::string& name)
{
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The installation that has the library: its own file, its device listener on 127.0.0.1.
class SourceProcess
{
public:
    SourceProcess(const std::filesystem::path& dir, int books)
    {
        const auto file = dir / "source.db";
        bench::fillCatalogue(file, books);
        bench::addCopies(file);
        apiPort_ = bench::startCoreProcess(process_, file, QStringLiteral("source-library"));
        httplib::Client api("127.0.0.1", apiPort_);
        api.Post("/api/setup", R"({"library_name":"Source"})", "application/json");
        for (const char* name : {"Ada", "Brahim", "Chloe"})
            api.Post("/api/contacts", ordered_json{{"name", name}, {"type", "borrower"}}.dump(),
                     "application/json");
        // Its listener, on 127.0.0.1, runs while an offer waits.
        api.Post("/api/devices/listener", R"({"address":"127.0.0.1","discovery":false})",
                 "application/json");
    }
    ~SourceProcess()
    {
        process_.terminate();
        process_.waitForFinished(10000);
    }

    // A code for one copy; `address` is where its listener then runs.
    QString code()
    {
        httplib::Client api("127.0.0.1", apiPort_);
        const auto issued =
            api.Post("/api/auth/pairing/code", R"({"uuid":"source-library"})", "application/json");
        const auto listener = api.Get("/api/devices/listener");
        address = QStringLiteral("127.0.0.1:%1")
                      .arg(ordered_json::parse(listener->body)["port"].get<int>());
        return QString::fromStdString(ordered_json::parse(issued->body)["code"].get<std::string>());
    }

    // The source's user confirms the check code of the installation that used the code.
    void confirm() const
    {
        httplib::Client api("127.0.0.1", apiPort_);
        const auto listed = ordered_json::parse(api.Get("/api/devices?purpose=clone")->body);
        for (const auto& pairing : listed["devices"])
            api.Post("/api/devices/" + std::to_string(pairing["id"].get<int>()) + "/confirm", "{}",
                     "application/json");
    }

    QString address;

private:
    QProcess process_;
    int apiPort_ = 0;
};

// The join as its user goes through it: the code typed, the check code compared on both screens
// and confirmed, the copy taken.
QCoro::Task<bool> joinToEnd(LinkDeviceController& controller, SourceProcess& source)
{
    co_await controller.linkDevice();
    if (controller.stage() != QLatin1String("check"))
        co_return false;
    source.confirm();
    co_await controller.finishJoin(true);
    co_return true;
}

// This process's core, opened once; each run starts from an empty catalogue.
bool openCopyTarget(const std::filesystem::path& dir)
{
    static bool opened = false;
    if (opened)
        return true;
    try {
        native::NativeLib::instance().init();
        runToEnd(native::initBackend((dir / "copy.db").string()));
        ApiService::setHttpPort(runToEnd(FfiService::instance().startServer(0)).value_or(0));
        ApiService api(AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true);
        runToEnd(api.setup(QStringLiteral("Copy")));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "core not opened: %s\n", e.what());
        return false;
    }
    opened = true;
    return true;
}

void CloneFromAnotherInstallation(benchmark::State& state)
{
    const int books = static_cast<int>(state.range(0));
    const auto dir = cloneBenchDir("vellumora-clone-bench-" + std::to_string(books));
    AuthService::setStorage(std::make_shared<InMemorySecureStore>());
    SourceProcess source(dir, books);
    // A new installation joins: its core's file is made for this process, not one an earlier
    // run filled and emptied (whose log the first write of a run would copy back first).
    static const auto targetDir = cloneBenchDir("vellumora-clone-bench-target");
    if (!openCopyTarget(targetDir)) {
        state.SkipWithError("the core did not open");
        return;
    }
    double seconds = 0, copyAt = 0, finishAt = 0, peakMiB = 0, startMiB = 0;
    QString outcome;
    for (auto _ : state) {
        state.PauseTiming();
        ApiService api(AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true);
        httplib::Client("127.0.0.1", ApiService::httpPort()).Post("/api/reset");
        SnackBarHost snackBars;
        LinkDeviceController controller(linkDeviceDeps(
            api, snackBars, [](const QString& key) { return key; }, [] {}));
        controller.setCodeInput(source.code());
        controller.setHostInput(source.address);
        QElapsedTimer clock;
        QObject::connect(&controller, &LinkDeviceController::changed, [&] {
            if (controller.stage() == QLatin1String("copy") && copyAt == 0)
                copyAt = clock.nsecsElapsed() / 1e9;
            if (controller.stage() == QLatin1String("finish") && finishAt == 0)
                finishAt = clock.nsecsElapsed() / 1e9;
        });
        // What filling the source's file left in this process's heap is not the target's.
        malloc_trim(0);
        bench::resetPeakResident();
        startMiB = bench::statusMiB("VmRSS");
        state.ResumeTiming();

        clock.start();
        runInEventLoop(joinToEnd(controller, source));
        seconds = clock.nsecsElapsed() / 1e9;
        peakMiB = bench::statusMiB("VmHWM");
        outcome = snackBars.message();
    }
    std::fprintf(stderr, "%d books: %s\n", books, qPrintable(outcome));
    state.counters["books_per_s"] = books / seconds;
    state.counters["copied"] = outcome.contains(QLatin1String("link_device_success")) ? 1 : 0;
    state.counters["verify_s"] = copyAt;
    state.counters["copy_s"] = finishAt - copyAt;
    state.counters["finish_s"] = seconds - finishAt;
    state.counters["peak_rss_mib"] = peakMiB;
    state.counters["start_rss_mib"] = startMiB;
}
BENCHMARK(CloneFromAnotherInstallation)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
