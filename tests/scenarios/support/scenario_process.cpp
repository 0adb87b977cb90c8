/*
 * The constructor forks and executes the program with its standard output on a pipe, which
 * waitForLine() reads, and its standard error appended to the log. stop(), kill() and the
 * destructor end the process group and reap the child. They share pid_, which is positive until
 * the child is reaped and -1 afterwards, so ending it again does nothing. Bytes read beyond the
 * wanted line stay in pending_ for the next waitForLine().
 */
#include "support/scenario_process.h"

#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vellumora::scenarios {

ScenarioProcess::ScenarioProcess(const std::filesystem::path& program,
                                 const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& environment,
                                 const std::filesystem::path& logFile)
{
    // Everything the child needs is built before the fork: after it, only calls that are safe in
    // a child of a threaded process.
    const std::string path = program.string();
    std::vector<std::string> argText{path};
    argText.insert(argText.end(), args.begin(), args.end());
    // These pointers lead into the strings of argText, which must stay unchanged until the exec;
    // execve finds the end of the list by the null pointer.
    std::vector<char*> argv;
    for (auto& arg : argText)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> envText;
    for (char** entry = environ; *entry; ++entry) {
        const std::string line(*entry);
        // An inherited variable that the caller also sets is left out, so the child gets one entry
        // for it. The name ends at the first '=': "A=B=C" is compared as "A".
        if (!environment.contains(line.substr(0, line.find('='))))
            envText.push_back(line);
    }
    for (const auto& [key, value] : environment)
        envText.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto& line : envText)
        envp.push_back(line.data());
    envp.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    // Close-on-exec keeps the pipe's original descriptors out of the program, while the copies
    // made by dup2 lack the flag and survive as its standard streams.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log < 0)
        throw std::runtime_error("cannot write " + logFile.string());
    // Taken before the fork, because a child asking for its parent later would get another
    // process's id if the test had already died.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        testing::tieChildToTestProcess(parent);
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    // Set from both sides, so the group exists whichever runs first.
    ::setpgid(pid, pid);
    ::close(pipeFds[1]);
    ::close(log);
    pid_ = pid;
    output_ = pipeFds[0];
}

ScenarioProcess::~ScenarioProcess()
{
    kill();
    if (output_ >= 0)
        ::close(output_);
}

std::string ScenarioProcess::waitForLine(const std::function<bool(const std::string&)>& matches,
                                         std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Lines that do not match are consumed for good: with "a", "b" and "c" pending and a match
        // on "b", "a" is dropped and "c" waits for the next call.
        for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
            const auto line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (matches(line))
                return line;
        }
        // Worked out anew each round, so a program that keeps printing other lines cannot stretch
        // the timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd{output_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            throw std::runtime_error("the program said nothing expected in time");
        char buffer[512];
        const auto n = ::read(output_, buffer, sizeof buffer);
        // A closed pipe also wakes poll, and read then returns 0: that is how the program's end is
        // told from silence.
        if (n <= 0)
            throw std::runtime_error("the program ended before saying what was expected");
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

int ScenarioProcess::waitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child runs, hence the short sleeps. On a timeout
    // pid_ is left as it is, so that stop() can still kill the group.
    while (::waitpid(pid_, &status, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    return vellumora::testing::exitCodeOf(status);
}

int ScenarioProcess::stop(std::chrono::milliseconds timeout)
{
    if (pid_ <= 0)
        return -1;
    testing::signalProcessGroup(pid_, SIGTERM);
    const int code = waitForExit(timeout);
    if (code != -1)
        return code;
    kill();
    return -1;
}

void ScenarioProcess::kill()
{
    if (pid_ <= 0)
        return;
    testing::signalProcessGroup(pid_, SIGKILL);
    // Waiting reaps the killed child; pid_ is then cleared so that no later signal goes to a
    // process that was given the same id.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

} // namespace vellumora::scenarios
