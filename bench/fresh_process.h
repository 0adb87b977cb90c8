#pragma once

// Measuring in fresh processes: the program runs itself again with a flag, the new process does
// one thing (a first load, an import) and prints its figures as "figure <name> <value>" lines,
// and the first process collects them. What a user meets is the first load after start, which a
// warmed-up loop in one process never shows: its pages are already faulted in, its caches full.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vellumora::bench {

inline constexpr const char* kFreshProcessFlag = "--fresh-process";

inline bool isFreshProcess(int argc, char** argv)
{
    return argc >= 2 && std::strcmp(argv[1], kFreshProcessFlag) == 0;
}

// Milliseconds of the system-wide monotonic clock, comparable between processes.
inline double monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// A "VmRSS"/"VmHWM" line of /proc/self/status, in MiB.
inline double statusMiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::strtod(line.c_str() + key.size(), nullptr) / 1024.0;
    return 0;
}

// Processor time of this process so far (all its threads, user and system), in milliseconds,
// and its minor page faults: steadier than wall time on a machine shared with other work.
inline double processorMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}
inline double pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

// When the first process started this one (its clock), for "from start" figures.
inline double spawnedAtMs()
{
    const char* at = std::getenv("VELLUMORA_SPAWNED_AT_MS");
    return at ? std::strtod(at, nullptr) : 0;
}

// Child side: one figure for the first process.
inline void report(const char* name, double value)
{
    std::printf("figure %s %.3f\n", name, value);
    std::fflush(stdout);
}

using Figures = std::map<std::string, double>;

// Runs this program again as `<program> --fresh-process args...` and returns the figures it
// printed; throws when it fails.
inline Figures runFresh(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"/proc/self/exe", kFreshProcessFlag};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    setenv("VELLUMORA_SPAWNED_AT_MS", std::to_string(monotonicMs()).c_str(), 1);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start a fresh process");
    }
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the fresh process failed");

    Figures figures;
    std::size_t at = 0;
    while ((at = text.find("figure ", at)) != std::string::npos) {
        const auto nameEnd = text.find(' ', at + 7);
        const auto lineEnd = text.find('\n', nameEnd);
        figures[text.substr(at + 7, nameEnd - at - 7)] =
            std::strtod(text.substr(nameEnd + 1, lineEnd - nameEnd - 1).c_str(), nullptr);
        at = lineEnd;
    }
    return figures;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The system's load average over the last minute: the machine is shared, so every figure is
// printed beside it.
inline double loadAverage()
{
    std::ifstream loadavg("/proc/loadavg");
    double oneMinute = 0;
    loadavg >> oneMinute;
    return oneMinute;
}

// The least, middle and greatest of some figures.
struct Spread
{
    double min = 0;
    double median = 0;
    double max = 0;
};

inline Spread spreadOf(const std::vector<double>& values)
{
    if (values.empty())
        return {};
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    return {*lo, median(values), *hi};
}

// How many fresh processes each benchmark runs (VELLUMORA_FRESH_RUNS, 5 by default).
inline int freshRuns()
{
    const char* runs = std::getenv("VELLUMORA_FRESH_RUNS");
    return runs ? std::max(1, std::atoi(runs)) : 5;
}

// The figures of every fresh process of a benchmark, for the summary at the end. Each run also
// records "load", the load average as it started.
class FreshRuns
{
public:
    // Runs one fresh process per iteration with the arguments `args()` gives for it; `timed` names
    // the figure (milliseconds) that is the iteration's time. Each figure's median becomes a
    // counter of the benchmark.
    void run(benchmark::State& state, const std::string& key,
             const std::function<std::vector<std::string>()>& args, const char* timed)
    {
        runEach(
            state, key, [&] { return runFresh(args()); }, timed);
    }

    // As run, with `once` starting the fresh process and answering its figures.
    void runEach(benchmark::State& state, const std::string& key,
                 const std::function<Figures()>& once, const char* timed)
    {
        auto& runs = runs_[key];
        for (auto _ : state) {
            Figures figures;
            const double load = loadAverage();
            try {
                figures = once();
            } catch (const std::exception& e) {
                state.SkipWithError(e.what());
                return;
            }
            figures["load"] = load;
            state.SetIterationTime(figures[timed] / 1e3);
            runs.push_back(std::move(figures));
        }
        for (const auto& [name, value] : spreads(key))
            state.counters[name] = value.median;
    }

    std::map<std::string, Spread> spreads(const std::string& key) const
    {
        std::map<std::string, std::vector<double>> byName;
        const auto it = runs_.find(key);
        if (it != runs_.end())
            for (const auto& figures : it->second)
                for (const auto& [name, value] : figures)
                    byName[name].push_back(value);
        std::map<std::string, Spread> out;
        for (auto& [name, values] : byName)
            out[name] = spreadOf(values);
        return out;
    }

    std::map<std::string, double> medians(const std::string& key) const
    {
        std::map<std::string, double> out;
        for (const auto& [name, value] : spreads(key))
            out[name] = value.median;
        return out;
    }

    // One line per figure of `key`: "  <name> min / median / max", the load average last.
    void print(const std::string& key, const std::string& title) const
    {
        const auto all = spreads(key);
        if (all.empty())
            return;
        const auto it = runs_.find(key);
        std::printf("%s (%zu fresh processes; min / median / max)\n", title.c_str(),
                    it->second.size());
        for (const auto& [name, s] : all) {
            // Figures under 10 (latencies in milliseconds) with three decimals.
            const int decimals = s.max < 10 ? 3 : 1;
            if (name != "load")
                std::printf("  %-14s %10.*f %10.*f %10.*f\n", name.c_str(), decimals, s.min,
                            decimals, s.median, decimals, s.max);
        }
        const Spread load = all.at("load");
        std::printf("  %-14s %10.1f %10.1f %10.1f\n", "load average", load.min, load.median,
                    load.max);
    }

private:
    std::map<std::string, std::vector<Figures>> runs_;
};

} // namespace vellumora::bench
