#pragma once

// A program of this build run beside the scenario, tied to the test process as every program a
// test starts is (tests/support/child_process.h): it leads its own process group, which the
// scenario ends, and dies with the test however the test ends. Its standard output is read line by
// line; its standard error goes to a log file that a failing scenario prints.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::scenarios {

class ScenarioProcess
{
public:
    // Starts `program` with `args`; `environment` adds to (or replaces in) the test's own.
    ScenarioProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& environment,
                    const std::filesystem::path& logFile);
    ~ScenarioProcess();
    ScenarioProcess(const ScenarioProcess&) = delete;
    ScenarioProcess& operator=(const ScenarioProcess&) = delete;

    // The next line of standard output that `matches`, read for at most `timeout`; throws when
    // the program ends or says nothing that matches in time.
    std::string waitForLine(const std::function<bool(const std::string&)>& matches,
                            std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // SIGTERM to the group and a wait; SIGKILL when it does not end within `timeout`. Answers
    // the exit code (128 + n for a death by signal n).
    int stop(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // SIGKILL to the group, as a crash or a power cut would end it.
    void kill();
    bool running() const { return pid_ > 0; }

private:
    int waitForExit(std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    int output_ = -1;
    std::string pending_;
};

} // namespace vellumora::scenarios
