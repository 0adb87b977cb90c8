#pragma once

// Programs a test starts (a core, the hub, a peer, a recorder) must never outlive it. A server
// left running holds the test's output open, so ctest waits out the whole time-out before it
// reports an aborted test, and the server stays behind after the run.

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vellumora::testing {

// Runs in the child between fork and exec, so only async-signal-safe calls. The child leads a
// process group of its own, which the fixture ends as a whole (whatever the program starts goes
// with it), and the kernel sends it `signal` when the test process ends, whatever way it ends: an
// abort, a crash, ctest's kill at the time-out. The kernel counts the thread that started the
// child as its parent, so servers are started from a thread that outlives them (the test's
// own). A test process that was already gone before the request took hold shows as another
// parent.
inline void tieChildToTestProcess(pid_t testProcess, int signal = SIGKILL) noexcept
{
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, signal);
    if (::getppid() != testProcess)
        ::_exit(127);
}

// Sends `signal` to the group that `leader` leads (see tieChildToTestProcess), or to the leader
// alone while it has not got as far as leading one. Only for a leader not yet reaped: its id
// cannot belong to anybody else.
inline void signalProcessGroup(pid_t leader, int signal) noexcept
{
    if (leader > 0 && ::kill(-leader, signal) != 0)
        ::kill(leader, signal);
}

// Whether the process `pid` is gone within `limit`: ended, or waiting only to be reaped by
// whoever adopted it.
inline bool processGoneWithin(pid_t pid, std::chrono::milliseconds limit)
{
    const auto gone = [pid] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return true;
        const auto state = line.rfind(") ");
        return state != std::string::npos && line.compare(state + 2, 1, "Z") == 0;
    };
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!gone()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A child's exit code from its wait status; 128 plus the signal for a child a signal ended, as a
// shell reports it.
inline int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace vellumora::testing
