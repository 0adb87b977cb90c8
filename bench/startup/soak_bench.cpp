// links: native_lib_app_obj Qt6::Core
// The application's memory over a long session: the application of this build started as a
// fresh process on a profile past the onboarding tour with 100k books that have cover addresses,
// then, from the moment its library shows the books, `--minutes=N` (30 by default) of scripted
// use by its probe (VELLUMORA_SOAK_PROBE): the library's search, books opened and closed, every
// main page, a round of each game, the theme and the language changed, over and over. The probe
// samples every 10 s: the resident size (RSS) and its anonymous part, the allocator's live and
// freed-but-kept bytes (mallinfo2), the window's items and objects, the router's pages and the
// item models. The summary gives those figures at 1, 5, 10, 20 and 30 minutes (and the last
// sample), every minute with SOAK_BENCH_EVERY_MINUTE, and the RSS growth from the 5-minute sample
// to the last one (from the 1-minute sample in runs shorter than 10 minutes), with the load
// average at the start and the end. Those samples land wherever the use is (the library's grid
// holds some 60 MiB more than a settings page), so the probe also takes a reading at the end of
// each round, always on the settings page once the window has released what it keeps; the growth
// of those readings from the first round ending past that minute to the last is the like-for-like
// figure. One unmeasured first start sets the profile up.
// The application draws in a window of a virtual X display (xvfb-run, OpenGL on the processor, as
// on a desktop without a graphics card) so that the renderer's memory is counted as a user meets
// it; `--offscreen` (or a machine without xvfb-run) draws offscreen instead, which leaves most of
// the renderer out. SOAK_BENCH_WRAP runs the application under a tool, e.g. "heaptrack -o
// /tmp/soak"; SOAK_BENCH_LOG echoes the application's log on standard error.

#include "fixtures/fresh_process.h"
#include "fixtures/library_profile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using vellumora::bench::LibraryProfile;

constexpr int kBooks = 100'000;

struct Sample
{
    double seconds = 0;
    int rounds = 0;
    double rssMiB = 0, anonMiB = 0, heapLiveMiB = 0, heapFreeMiB = 0;
    int items = 0, objects = 0, pages = 0, models = 0;
};

const QRegularExpression& sampleLine()
{
    static const QRegularExpression line(
        "Soak sample at (\\d+) s after (\\d+) rounds: RSS (\\d+) KiB, anonymous (\\d+) KiB, "
        "heap in use (\\d+) KiB, heap free (\\d+) KiB, items (\\d+), objects (\\d+), pages "
        "(\\d+), models (\\d+)");
    return line;
}

// The reading at the end of a round, taken at the same place each round: "seconds" is when it was
// taken, "rounds" the round it ends.
const QRegularExpression& settledLine()
{
    static const QRegularExpression line(
        "Soak round (\\d+) settled at (\\d+) s: RSS (\\d+) KiB, anonymous (\\d+) KiB, heap in "
        "use (\\d+) KiB, heap free (\\d+) KiB, items (\\d+), objects (\\d+), pages (\\d+), "
        "models (\\d+)");
    return line;
}

std::optional<Sample> parseReading(const QRegularExpression& pattern, const QString& text,
                                   bool roundFirst)
{
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    auto mib = [&m](int i) { return m.captured(i).toDouble() / 1024; };
    return Sample{m.captured(roundFirst ? 2 : 1).toDouble(),
                  m.captured(roundFirst ? 1 : 2).toInt(),
                  mib(3),
                  mib(4),
                  mib(5),
                  mib(6),
                  m.captured(7).toInt(),
                  m.captured(8).toInt(),
                  m.captured(9).toInt(),
                  m.captured(10).toInt()};
}

struct Soak
{
    std::vector<Sample> samples; // every 10 s, wherever the use is
    std::vector<Sample> settled; // at the end of each round, on the same page
};

// Runs the application on the profile for `minutes` of use and answers its readings, printing
// each minute's first sample and each round's end as they come; throws when it failed.
Soak soakOnce(const LibraryProfile& profile, int minutes, bool display)
{
    QProcessEnvironment env = profile.env;
    env.insert("VELLUMORA_SOAK_PROBE", QString::number(minutes));
    QStringList command;
    if (display) {
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QSG_RHI_BACKEND", "opengl");
        command << "xvfb-run"
                << "-a"
                << "-s"
                << "-screen 0 1280x800x24 -nolisten tcp";
    }
    command << qEnvironmentVariable("SOAK_BENCH_WRAP").split(' ', Qt::SkipEmptyParts);
    command << QString::fromStdString((vellumora::testing::buildDir() / "bin/vellumora").string());
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(command.takeFirst(), command);
    const bool echo = qEnvironmentVariableIsSet("SOAK_BENCH_LOG");
    Soak soak;
    QString tail;
    bool ended = false;
    int nextMinute = 1;
    auto readLines = [&] {
        while (app.canReadLine()) {
            const QString line = QString::fromUtf8(app.readLine()).trimmed();
            if (echo)
                std::fprintf(stderr, "%s\n", qPrintable(line));
            tail = (tail + line + '\n').right(4000);
            ended = ended || line.startsWith("Soak: ended");
            if (auto r = parseReading(settledLine(), line, true)) {
                std::printf(
                    "  round %3d settled at %4.1f min: RSS %7.1f MiB, heap live %7.1f MiB\n",
                    r->rounds, r->seconds / 60, r->rssMiB, r->heapLiveMiB);
                std::fflush(stdout);
                soak.settled.push_back(*r);
            }
            if (auto s = parseReading(sampleLine(), line, false)) {
                // The sampler's timer slips under load: the first sample of each minute.
                if (s->seconds >= nextMinute * 60.0) {
                    nextMinute = int(s->seconds / 60) + 1;
                    std::printf("  %3d min  RSS %7.1f MiB, heap live %7.1f MiB, objects %d\n",
                                int(s->seconds / 60), s->rssMiB, s->heapLiveMiB, s->objects);
                    std::fflush(stdout);
                }
                soak.samples.push_back(*s);
            }
        }
    };
    const int deadlineMs = minutes * 60'000 + 300'000;
    QElapsedTimer clock;
    clock.start();
    while (app.state() != QProcess::NotRunning && clock.elapsed() < deadlineMs) {
        app.waitForReadyRead(1000);
        readLines();
    }
    if (app.state() != QProcess::NotRunning) {
        app.kill();
        app.waitForFinished();
    }
    readLines();
    if (app.exitStatus() != QProcess::NormalExit || app.exitCode() != 0 || !ended) {
        std::fprintf(stderr, "the application failed:\n%s\n", qPrintable(tail));
        throw std::runtime_error("the soak did not run to its end");
    }
    return soak;
}

// The last sample at or before `seconds`.
const Sample* sampleAt(const std::vector<Sample>& samples, double seconds)
{
    const Sample* found = nullptr;
    for (const Sample& s : samples)
        if (s.seconds <= seconds)
            found = &s;
    return found;
}

// The first reading at or after `seconds`.
const Sample* readingFrom(const std::vector<Sample>& readings, double seconds)
{
    for (const Sample& s : readings)
        if (s.seconds >= seconds)
            return &s;
    return nullptr;
}

void printSummary(const Soak& soak, int minutes, bool display, double loadStart, double loadEnd)
{
    const std::vector<Sample>& samples = soak.samples;
    if (samples.empty())
        return;
    std::printf("%d books, %d minutes of use from the moment the library shows, drawn %s (load "
                "average %.1f at the start, %.1f at the end)\n",
                kBooks, minutes, display ? "on a virtual X display" : "offscreen", loadStart,
                loadEnd);
    std::printf("  %6s %6s %9s %9s %10s %10s %7s %8s %6s %7s\n", "minute", "rounds", "RSS MiB",
                "anon MiB", "heap live", "heap free", "items", "objects", "pages", "models");
    std::vector<int> marks;
    if (qEnvironmentVariableIsSet("SOAK_BENCH_EVERY_MINUTE"))
        for (int m = 0; m <= minutes; ++m)
            marks.push_back(m);
    else
        for (int m : {0, 1, 5, 10, 20, 30})
            if (m < minutes)
                marks.push_back(m);
    if (marks.empty() || marks.back() != minutes)
        marks.push_back(minutes);
    for (const int m : marks)
        if (const Sample* s = sampleAt(samples, m * 60.0))
            std::printf("  %6d %6d %9.1f %9.1f %10.1f %10.1f %7d %8d %6d %7d\n", m, s->rounds,
                        s->rssMiB, s->anonMiB, s->heapLiveMiB, s->heapFreeMiB, s->items, s->objects,
                        s->pages, s->models);
    const int from = minutes >= 10 ? 5 : 1;
    const Sample* first = sampleAt(samples, from * 60.0);
    const Sample& last = samples.back();
    if (first && first->rssMiB > 0)
        std::printf(
            "  RSS growth from minute %d to the end: %+.1f %% (%.1f -> %.1f MiB); anonymous "
            "%+.1f %%; heap live %+.1f MiB\n",
            from, 100.0 * (last.rssMiB - first->rssMiB) / first->rssMiB, first->rssMiB, last.rssMiB,
            100.0 * (last.anonMiB - first->anonMiB) / first->anonMiB,
            last.heapLiveMiB - first->heapLiveMiB);
    // One sample lands on a page of a hundred thousand covers, the next on a settings page: the
    // spread of every sample past that minute says more than its two ends.
    auto spread = [&samples, from](double Sample::*figure) {
        std::vector<double> values;
        for (const Sample& s : samples)
            if (s.seconds >= from * 60.0)
                values.push_back(s.*figure);
        std::sort(values.begin(), values.end());
        return values;
    };
    for (const auto& [name, figure] :
         {std::pair{"RSS", &Sample::rssMiB}, std::pair{"anonymous", &Sample::anonMiB},
          std::pair{"heap live", &Sample::heapLiveMiB}}) {
        const std::vector<double> values = spread(figure);
        if (!values.empty())
            std::printf("  %s from minute %d on, min / median / max of %zu samples: %.1f / %.1f / "
                        "%.1f MiB\n",
                        name, from, values.size(), values.front(), values[values.size() / 2],
                        values.back());
    }
    // The like-for-like figure: the rounds' ends, each on the settings page once the window has
    // released what it keeps, from the first round that ends past that minute to the last.
    const Sample* settledFirst = readingFrom(soak.settled, from * 60.0);
    if (settledFirst && settledFirst->rssMiB > 0) {
        const Sample& settledLast = soak.settled.back();
        std::printf("  at the end of a round (%zu rounds):\n", soak.settled.size());
        std::printf("  %6s %6s %9s %9s %10s %10s %7s %8s\n", "minute", "round", "RSS MiB",
                    "anon MiB", "heap live", "heap free", "items", "objects");
        const Sample* shown = nullptr;
        for (const int m : marks) {
            const Sample* s = readingFrom(soak.settled, m * 60.0);
            if (!s || s == shown)
                continue;
            shown = s;
            std::printf("  %6.1f %6d %9.1f %9.1f %10.1f %10.1f %7d %8d\n", s->seconds / 60,
                        s->rounds, s->rssMiB, s->anonMiB, s->heapLiveMiB, s->heapFreeMiB, s->items,
                        s->objects);
        }
        std::printf("  settled RSS growth from the round ending at minute %.1f to the last (minute "
                    "%.1f): %+.1f %% (%.1f -> %.1f MiB); anonymous %+.1f %%; heap live %+.1f "
                    "MiB\n",
                    settledFirst->seconds / 60, settledLast.seconds / 60,
                    100.0 * (settledLast.rssMiB - settledFirst->rssMiB) / settledFirst->rssMiB,
                    settledFirst->rssMiB, settledLast.rssMiB,
                    100.0 * (settledLast.anonMiB - settledFirst->anonMiB) / settledFirst->anonMiB,
                    settledLast.heapLiveMiB - settledFirst->heapLiveMiB);
    }
}

struct Options
{
    int minutes = 30;
    bool display = true;
};

// "--minutes=N" and "--offscreen" taken out of the arguments.
Options takeOptions(int& argc, char** argv)
{
    Options options;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--minutes=", 10) == 0)
            options.minutes = std::max(1, std::atoi(argv[i] + 10));
        else if (std::strcmp(argv[i], "--offscreen") == 0)
            options.display = false;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    options.display = options.display && !QStandardPaths::findExecutable("xvfb-run").isEmpty();
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = takeOptions(argc, argv);
    const int minutes = options.minutes;
    const bool display = options.display;
    QCoreApplication app(argc, argv);
    Soak soak;
    double loadStart = 0;
    double loadEnd = 0;
    benchmark::RegisterBenchmark(
        "BM_Soak",
        [&](benchmark::State& state) {
            LibraryProfile& profile =
                vellumora::bench::libraryProfileFor(kBooks, "VELLUMORA_SOAK_PROBE", "0");
            for (auto _ : state) {
                try {
                    soakOnce(profile, 0, display); // first launch: set-up, not measured
                    loadStart = vellumora::bench::loadAverage();
                    soak = soakOnce(profile, minutes, display);
                    loadEnd = vellumora::bench::loadAverage();
                } catch (const std::exception& e) {
                    state.SkipWithError(e.what());
                    return;
                }
                state.SetIterationTime(soak.samples.empty() ? 0 : soak.samples.back().seconds);
            }
            const int from = minutes >= 10 ? 5 : 1;
            if (const Sample* first = readingFrom(soak.settled, from * 60.0)) {
                state.counters["settled_rss_start_MiB"] = first->rssMiB;
                state.counters["settled_rss_end_MiB"] = soak.settled.back().rssMiB;
            }
        })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printSummary(soak, minutes, display, loadStart, loadEnd);
    benchmark::Shutdown();
    return 0;
}
