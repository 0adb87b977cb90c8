#include "support/core_process.h"

#include "support/build_tree.h"

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vellumora::testing {

namespace {

pid_t spawn(const std::vector<std::string>& args, int* outputFd)
{
    const auto program = CoreProcess::program().string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd) {
        if (::pipe(pipeFds) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    }
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (outputFd) {
        ::close(pipeFds[1]);
        *outputFd = pipeFds[0];
    }
    if (rc != 0)
        throw std::runtime_error("cannot start " + program);
    return pid;
}

int exitCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

std::filesystem::path CoreProcess::program()
{
    return buildDir() / "bin" / "vellumora-core";
}

CoreProcess::CoreProcess(const std::vector<std::string>& args, std::chrono::milliseconds timeout)
{
    pid_ = spawn(args, &output_);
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
            throw std::runtime_error("vellumora-core did not print its port; it printed \"" + line +
                                     "\"");
        }
        if (c == '\n')
            break;
        line.push_back(c);
    }
    if (line.rfind("port=", 0) != 0) {
        stop(SIGKILL);
        throw std::runtime_error("unexpected first line of vellumora-core: " + line);
    }
    port_ = static_cast<std::uint16_t>(std::stoi(line.substr(5)));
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
    ::kill(pid_, signal);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (true) {
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_)
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    return exitCode(status);
}

int runCoreProgram(const std::vector<std::string>& args)
{
    const pid_t pid = spawn(args, nullptr);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return exitCode(status);
}

} // namespace vellumora::testing
