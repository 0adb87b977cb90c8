#include "support/core_process.h"

#include "support/build_tree.h"
#include "support/child_process.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vellumora::testing {

namespace {

pid_t spawn(const std::string& program, const std::vector<std::string>& args, int* outputFd)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (outputFd && ::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // Between fork and exec the child makes only async-signal-safe calls: the test process runs
    // threads of its own.
    const pid_t testProcess = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        tieChildToTestProcess(testProcess);
        if (outputFd && ::dup2(pipeFds[1], STDOUT_FILENO) < 0)
            ::_exit(127);
        ::execve(program.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    if (outputFd)
        ::close(pipeFds[1]);
    if (pid < 0) {
        if (outputFd)
            ::close(pipeFds[0]);
        throw std::runtime_error("cannot start " + program);
    }
    if (outputFd)
        *outputFd = pipeFds[0];
    // Also from this side, so that a stop right after the start reaches the group.
    ::setpgid(pid, pid);
    return pid;
}

} // namespace

std::filesystem::path CoreProcess::program()
{
    return buildDir() / "bin" / "vellumora-core";
}

CoreProcess::CoreProcess(const std::vector<std::string>& args, std::chrono::milliseconds timeout)
    : CoreProcess(program(), args, timeout)
{
}

CoreProcess::CoreProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         std::chrono::milliseconds timeout)
{
    pid_ = spawn(program.string(), args, &output_);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd{output_, POLLIN, 0};
        char c = 0;
        if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0 ||
            ::read(output_, &c, 1) != 1) {
            stop(SIGKILL);
            throw std::runtime_error(program.filename().string() +
                                     " did not print its port; it printed \"" + line + "\"");
        }
        if (c == '\n')
            break;
        line.push_back(c);
    }
    const bool hub = line.find(" listening on ") != std::string::npos;
    if (line.rfind("port=", 0) != 0 && !hub) {
        stop(SIGKILL);
        throw std::runtime_error("unexpected first line of " + program.filename().string() + ": " +
                                 line);
    }
    port_ = static_cast<std::uint16_t>(std::stoi(line.substr(hub ? line.rfind(':') + 1 : 5)));
}

CoreProcess CoreProcess::hubOnDatabase(const std::filesystem::path& db)
{
    return CoreProcess(buildDir() / "bin" / "vellumora-hub",
                       {"--db", db.string(), "--port", "0", "--bind", "127.0.0.1"},
                       std::chrono::seconds(20));
}

CoreProcess CoreProcess::onDatabase(const std::filesystem::path& db)
{
    return CoreProcess({"--db", db.string(), "--port", "0", "--print-port"});
}

CoreProcess::CoreProcess(CoreProcess&& other) noexcept
    : pid_(other.pid_), output_(other.output_), port_(other.port_)
{
    other.pid_ = -1;
    other.output_ = -1;
}

CoreProcess::~CoreProcess()
{
    if (pid_ > 0)
        stop(SIGKILL);
    if (output_ >= 0)
        ::close(output_);
}

int CoreProcess::stop(int signal, std::chrono::milliseconds timeout)
{
    if (pid_ <= 0)
        return -1;
    signalProcessGroup(pid_, signal);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool ended = false;
    while (true) {
        // Noticed without reaping it: until it is reaped, its id (and so its group's) cannot be
        // taken by another program, and what it left in its group is still ours to end.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid_) {
            ended = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    signalProcessGroup(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return ended ? exitCodeOf(status) : -1;
}

int runCoreProgram(const std::vector<std::string>& args)
{
    const pid_t pid = spawn(CoreProcess::program().string(), args, nullptr);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return exitCodeOf(status);
}

} // namespace vellumora::testing
