#pragma once

// A profile past the onboarding tour with a library of `books` books that have cover addresses,
// for the benchmarks that start the application of this build on its library page, and one start
// of that application on it. LIBRARY_OPEN_HOME keeps the filled libraries between runs.

#include "catalogue_fill.h"
#include "support/build_tree.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

namespace vellumora::bench {

struct LibraryProfile
{
    std::unique_ptr<QTemporaryDir> dir;
    QProcessEnvironment env;
};

// The profile of `books` books, made once per process; `probe` and `probeValue` name the
// application's probe that reports and ends it.
inline LibraryProfile& libraryProfileFor(int books, const QString& probe, const QString& probeValue)
{
    static std::map<int, LibraryProfile> profiles;
    LibraryProfile& p = profiles[books];
    if (p.dir)
        return p;
    p.dir = std::make_unique<QTemporaryDir>();
    const QString kept = qEnvironmentVariable("LIBRARY_OPEN_HOME");
    const QString home = kept.isEmpty() ? p.dir->path() : kept + "/" + QString::number(books);
    const QString data = home + "/data/Vellumora/Vellumora";
    QDir().mkpath(data);
    if (!QFile::exists(data + "/vellumora.db"))
        fillCatalogue((data + "/vellumora.db").toStdString(), books);
    QFile prefs(data + "/preferences.json");
    prefs.open(QIODevice::WriteOnly);
    prefs.write(R"({"has_seen_onboarding_tour_v1": true})");
    prefs.close();
    p.env = QProcessEnvironment::systemEnvironment();
    p.env.insert("HOME", home);
    p.env.insert("XDG_DATA_HOME", home + "/data");
    p.env.insert("XDG_CONFIG_HOME", home + "/config");
    p.env.insert("XDG_CACHE_HOME", home + "/cache");
    p.env.insert("XDG_RUNTIME_DIR", home);
    p.env.insert(probe, probeValue);
    // A free port of its own rather than 8000, where other programs on the machine look for a
    // local server and would read (and weigh on) the benchmark's library.
    p.env.insert("VELLUMORA_SERVER_PORT", "0");
    if (!p.env.contains("QT_QPA_PLATFORM"))
        p.env.insert("QT_QPA_PLATFORM", "offscreen");
    return p;
}

// Starts the application on the profile, waits for it to end and answers what it logged (also
// on standard error when LIBRARY_OPEN_BENCH_LOG is set); throws when it failed.
inline QString runOnProfile(const LibraryProfile& profile)
{
    QProcess app;
    app.setProcessEnvironment(profile.env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QString::fromStdString((vellumora::testing::buildDir() / "bin/vellumora").string()),
              {});
    app.waitForFinished(180'000);
    const QString log = QString::fromUtf8(app.readAll());
    if (qEnvironmentVariableIsSet("LIBRARY_OPEN_BENCH_LOG"))
        std::fprintf(stderr, "%s\n", qPrintable(log));
    if (app.exitCode() != 0) {
        std::fprintf(stderr, "the application failed:\n%s\n", qPrintable(log.right(4000)));
        throw std::runtime_error("the library page did not show its books");
    }
    return log;
}

} // namespace vellumora::bench
