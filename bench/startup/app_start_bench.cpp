// links: native_lib_app_obj Qt6::Core
// Cold start of the application to its first frame with a library of 10k and 100k books in the
// core: the program of this build is started as a new process over a prepared profile, and the
// time from starting the process to the application's "First frame drawn" line is measured. The
// application reports its own time from main(), its peak resident memory, and at the first frame
// its private memory and the pages of mapped files (libraries, fonts). Each size gets
// one unmeasured first start (first-launch set-up, identity keys), then VELLUMORA_FRESH_RUNS
// measured restarts (5 by default), summed up as min / median / max with the load average.
// This is the path of a new user: the profile has not seen the onboarding tour, which is where
// the first frame lands, so the catalogue is never loaded. library_open_bench measures the path
// of a user past the tour, up to the painted library grid.

#include "fixtures/catalogue_fill.h"
#include "startup/app_process_main.h"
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

// One start to the first frame: wall_ms from starting the process, app_ms from main(), peak_MiB
// the highest resident size, anon_MiB and file_MiB at the first frame (private memory, and the
// pages of mapped files, the library file included).
vellumora::bench::Figures startOnce(const Profile& profile)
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
    vellumora::bench::Figures start;
    while (app.state() != QProcess::NotRunning || app.bytesAvailable() > 0) {
        app.waitForReadyRead(50);
        log += QString::fromUtf8(app.readAll());
        const auto m = line.match(log);
        if (m.hasMatch() && start.empty()) {
            start["wall_ms"] = double(clock.nsecsElapsed()) / 1e6;
            start["app_ms"] = m.captured(1).toDouble();
            start["peak_MiB"] = m.captured(2).toDouble() / 1024;
            start["anon_MiB"] = m.captured(3).toDouble() / 1024;
            start["file_MiB"] = m.captured(4).toDouble() / 1024;
        }
        if (clock.elapsed() > 60000)
            break;
    }
    app.waitForFinished(10000);
    if (qEnvironmentVariableIsSet("APP_START_BENCH_LOG"))
        std::fprintf(stderr, "%s\n", qPrintable(log));
    if (start.empty()) {
        std::fprintf(stderr, "no first frame:\n%s\n", qPrintable(log));
        throw std::runtime_error("the application did not reach its first frame");
    }
    return start;
}

} // namespace

int main(int argc, char** argv)
{
    return vellumora::bench::runAppStartsPerSize(
        argc, argv, "BM_ColdStartToFirstFrame",
        [](int books) { return startOnce(profileFor(books)); }, "wall_ms",
        "new profile to the tour's first frame");
}
