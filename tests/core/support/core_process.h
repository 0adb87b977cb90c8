#pragma once

// The headless core (bin/vellumora-core of this build) as a separate process: started on a
// database with --port 0 --print-port, its port read from its first line of output, and stopped
// with SIGTERM.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vellumora::testing {

class CoreProcess
{
public:
    // The program of this build.
    static std::filesystem::path program();

    // Starts the program with `args` and waits (up to `timeout`) for its "port=<n>" line; throws
    // when it exits or says nothing in time.
    explicit CoreProcess(const std::vector<std::string>& args,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Starts it on `db` with --port 0 --print-port.
    static CoreProcess onDatabase(const std::filesystem::path& db);
    // The hub program of this build (bin/vellumora-hub) on `db`, on a free port of 127.0.0.1,
    // which its first line ("... listening on http://127.0.0.1:<n>") tells.
    static CoreProcess hubOnDatabase(const std::filesystem::path& db);
    ~CoreProcess();
    CoreProcess(CoreProcess&& other) noexcept;
    CoreProcess(const CoreProcess&) = delete;
    CoreProcess& operator=(const CoreProcess&) = delete;
    CoreProcess& operator=(CoreProcess&&) = delete;

    std::uint16_t port() const { return port_; }
    pid_t pid() const { return pid_; }

    // Sends `signal` and waits for the exit; answers the exit code (128 + n for a signal death,
    // -1 when it did not end within `timeout`, after which it is killed).
    int stop(int signal, std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    CoreProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    int output_ = -1;
    std::uint16_t port_ = 0;
};

// Runs the program with `args` to its end; answers its exit code.
int runCoreProgram(const std::vector<std::string>& args);

} // namespace vellumora::testing
