// links: native_lib_app_obj Qt6::Core
// Cold start of the application to its first frame with a library of 10k and 100k books in the
// core: the program of this build is started as a new process over a prepared profile, and the
// time from starting the process to the application's "First frame drawn" line is measured. The
// application reports its own time from main(), its peak resident memory, and at the first frame
// its private memory and the pages of mapped files (the core maps the library file). Each size gets
// one unmeasured first start (first-launch set-up, identity keys), then the measured restarts.
// This is the path of a new user: the profile has not seen the onboarding tour, which is where
// the first frame lands, so the catalogue is never loaded. library_open_bench measures the path
// of a user past the tour, up to the painted library grid.

#include "catalogue_fill.h"
#include "support/build_tree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>

namespace {

struct Profile
{
    std::unique_ptr<QTemporaryDir> dir;
    QProcessEnvironment env;
};

Profile& profileFor(int books)
{
    static std::map<int, Profile> profiles;
    Profile& p = profiles[books];
    if (p.dir)
        return p;
    p.dir = std::make_unique<QTemporaryDir>();
    const QString home = p.dir->path();
    const std::filesystem::path data = (home + "/data/Vellumora/Vellumora").toStdString();
    std::filesystem::create_directories(data);
    vellumora::bench::fillCatalogue(data / "vellumora.db", books);
    p.env = QProcessEnvironment::systemEnvironment();
    p.env.insert("HOME", home);
    p.env.insert("XDG_DATA_HOME", home + "/data");
    p.env.insert("XDG_CONFIG_HOME", home + "/config");
    p.env.insert("XDG_RUNTIME_DIR", home);
    p.env.insert("VELLUMORA_EXIT_AFTER_FIRST_FRAME", "1");
    if (!p.env.contains("QT_QPA_PLATFORM"))
        p.env.insert("QT_QPA_PLATFORM", "offscreen");
    return p;
}

struct Start
{
    double wallMs = 0;
    double appMs = 0;
    double peakKib = 0;
    double anonKib = 0;
    double fileKib = 0;
    bool ok = false;
};

Start startOnce(const Profile& profile)
{
    QProcess app;
    app.setProcessEnvironment(profile.env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    app.start(QString::fromStdString((vellumora::testing::buildDir() / "bin/vellumora").string()),
              {});
    const QRegularExpression line("First frame drawn after (\\d+) ms, peak RSS (\\d+) KiB, now "
                                  "anonymous (\\d+) KiB, file-backed (\\d+) KiB");
    QString log;
    Start start;
    while (app.state() != QProcess::NotRunning || app.bytesAvailable() > 0) {
        app.waitForReadyRead(50);
        log += QString::fromUtf8(app.readAll());
        const auto m = line.match(log);
        if (m.hasMatch() && !start.ok) {
            start.wallMs = double(clock.nsecsElapsed()) / 1e6;
            start.appMs = m.captured(1).toDouble();
            start.peakKib = m.captured(2).toDouble();
            start.anonKib = m.captured(3).toDouble();
            start.fileKib = m.captured(4).toDouble();
            start.ok = true;
        }
        if (clock.elapsed() > 60000)
            break;
    }
    app.waitForFinished(10000);
    if (qEnvironmentVariableIsSet("APP_START_BENCH_LOG"))
        std::fprintf(stderr, "%s\n", qPrintable(log));
    if (!start.ok)
        std::fprintf(stderr, "no first frame:\n%s\n", qPrintable(log));
    return start;
}

void BM_ColdStartToFirstFrame(benchmark::State& state)
{
    Profile& profile = profileFor(int(state.range(0)));
    if (!startOnce(profile).ok) { // first launch: set-up, not measured
        state.SkipWithError("the application did not reach its first frame");
        return;
    }
    double app = 0, peak = 0, anon = 0, file = 0;
    for (auto _ : state) {
        const Start s = startOnce(profile);
        if (!s.ok) {
            state.SkipWithError("the application did not reach its first frame");
            return;
        }
        state.SetIterationTime(s.wallMs / 1000.0);
        app += s.appMs;
        peak = std::max(peak, s.peakKib);
        anon = std::max(anon, s.anonKib);
        file = std::max(file, s.fileKib);
    }
    state.counters["app_ms_from_main"] = app / double(state.iterations());
    state.counters["peak_rss_MiB"] = peak / 1024.0;
    // At the first frame: private memory, and pages of mapped files (the library file included).
    state.counters["anon_MiB"] = anon / 1024.0;
    state.counters["file_MiB"] = file / 1024.0;
}

} // namespace

BENCHMARK(BM_ColdStartToFirstFrame)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
