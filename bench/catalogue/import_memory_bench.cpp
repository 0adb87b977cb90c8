// links: native_lib_app_obj Qt6::Core
// The application's memory after a user imports a book list of 100k rows into an empty library
// and looks at it: the application of this build started as a fresh process on a profile past
// the onboarding tour, the list imported as the settings' import does once the file is picked,
// the library page showing the new books, then LIBRARY_IMPORT_SETTLE_MS (60000 by default) of
// quiet. The application's probe (VELLUMORA_LIBRARY_IMPORT_PROBE) reports the resident size
// before the import, after it, once the grid shows the books and at the end (settled_MiB, the
// figure that counts; anon_MiB the part of it not backed by files), the peak, and the times of
// the import and of the grid after it. One unmeasured first start sets the profile up; then
// VELLUMORA_FRESH_RUNS measured starts (5 by default), each on the empty library again; the
// summary gives min / median / max and the load average.

#include "fixtures/fresh_process.h"
#include "fixtures/library_profile.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using vellumora::bench::Figures;
using vellumora::bench::LibraryProfile;

constexpr int kRows = 100'000;

// The book list of the import: a CSV as a spreadsheet exports it.
const fs::path& csvFile()
{
    static const fs::path file = [] {
        const fs::path path = fs::temp_directory_path() / "vellumora-import-memory-bench.csv";
        std::ofstream out(path);
        out << "Title,Author,ISBN,Publisher,Year\n";
        for (int i = 0; i < kRows; ++i)
            out << "\"Book " << i << ", volume 1\",Author " << i % 500 << ",=\"978"
                << 1000000000 + i << "\",Publisher " << i % 40 << "," << 1950 + i % 70 << "\n";
        return path;
    }();
    return file;
}

QString runApplication(const QProcessEnvironment& env)
{
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QString::fromStdString((vellumora::testing::buildDir() / "bin/vellumora").string()),
              {});
    app.waitForFinished(300'000);
    const QString log = QString::fromUtf8(app.readAll());
    if (app.exitCode() != 0) {
        std::fprintf(stderr, "the application failed:\n%s\n", qPrintable(log.right(4000)));
        throw std::runtime_error("the import was not shown");
    }
    return log;
}

// The library file of the profile and its log files.
std::vector<fs::path> libraryFiles(const LibraryProfile& profile)
{
    const fs::path db = fs::path(profile.env.value("XDG_DATA_HOME").toStdString()) /
                        "Vellumora/Vellumora/vellumora.db";
    return {db, db.string() + "-wal", db.string() + "-shm"};
}

// The profile with an empty library, set up by one first start (identity, first-launch work)
// and kept as it was then; `reset` puts it back before each measured start.
struct ImportProfile
{
    LibraryProfile* profile = nullptr;
    fs::path kept;
    void reset() const
    {
        const auto files = libraryFiles(*profile);
        for (std::size_t i = 0; i < files.size(); ++i) {
            fs::remove(files[i]);
            const fs::path copy = kept.string() + std::to_string(i);
            if (fs::exists(copy))
                fs::copy_file(copy, files[i]);
        }
    }
};

const ImportProfile& importProfile()
{
    static const ImportProfile made = [] {
        ImportProfile p;
        p.profile = &vellumora::bench::libraryProfileFor(
            0, "VELLUMORA_LIBRARY_IMPORT_PROBE", QString::fromStdString(csvFile().string()));
        QProcessEnvironment first = p.profile->env;
        first.remove("VELLUMORA_LIBRARY_IMPORT_PROBE");
        first.insert("VELLUMORA_EXIT_AFTER_FIRST_FRAME", "1");
        runApplication(first);
        p.kept = fs::path(p.profile->dir->path().toStdString()) / "kept-library-";
        const auto files = libraryFiles(*p.profile);
        for (std::size_t i = 0; i < files.size(); ++i)
            if (fs::exists(files[i]))
                fs::copy_file(files[i], p.kept.string() + std::to_string(i),
                              fs::copy_options::overwrite_existing);
        return p;
    }();
    return made;
}

Figures importOnce()
{
    const ImportProfile& p = importProfile();
    p.reset();
    QProcessEnvironment env = p.profile->env;
    const QByteArray settle = qgetenv("LIBRARY_IMPORT_SETTLE_MS");
    env.insert("VELLUMORA_LIBRARY_IMPORT_SETTLE_MS", settle.isEmpty() ? "60000" : settle);
    const QString log = runApplication(env);
    const QRegularExpression line(
        "Library import: (\\d+) books in (\\d+) ms, shown (\\d+) ms later; RSS before (\\d+) KiB, "
        "after the import (\\d+) KiB, shown (\\d+) KiB, settled (\\d+) KiB \\(anonymous (\\d+) "
        "KiB\\), peak (\\d+) KiB");
    const auto m = line.match(log);
    if (!m.hasMatch() || m.captured(1).toInt() != kRows) {
        std::fprintf(stderr, "no import figures:\n%s\n", qPrintable(log.right(4000)));
        throw std::runtime_error("the import was not shown");
    }
    const auto mib = [&](int i) { return m.captured(i).toDouble() / 1024; };
    return {{"import_ms", m.captured(2).toDouble()},
            {"shown_ms", m.captured(3).toDouble()},
            {"before_MiB", mib(4)},
            {"imported_MiB", mib(5)},
            {"shown_MiB", mib(6)},
            {"settled_MiB", mib(7)},
            {"anon_MiB", mib(8)},
            {"peak_MiB", mib(9)}};
}

vellumora::bench::FreshRuns g_importRuns;

void BM_ImportThenLibrary(benchmark::State& state)
{
    g_importRuns.runEach(state, "import", importOnce, "import_ms");
}

} // namespace

BENCHMARK(BM_ImportThenLibrary)
    ->Iterations(vellumora::bench::freshRuns())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_importRuns.print("import", "100k-row CSV imported in the application, library shown, then "
                                 "the settle time");
    fs::remove(csvFile());
    benchmark::Shutdown();
    return 0;
}
