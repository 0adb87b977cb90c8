#pragma once

// A program a Qt test starts, tied to the test process (support/child_process.h): it leads its
// own process group and dies with the test, however the test ends. stop() and the destructor end
// the whole group.

#include "support/child_process.h"

#include <QProcess>

#include <chrono>

namespace vellumora::testing {

class TestProcess : public QProcess
{
public:
    // `deathSignal` reaches the program when the test process ends first; a wrapper that cleans
    // up after itself (scripts/keyring-session) asks for SIGTERM.
    explicit TestProcess(int deathSignal = SIGKILL)
    {
        setChildProcessModifier([testProcess = ::getpid(), deathSignal] {
            tieChildToTestProcess(testProcess, deathSignal);
        });
    }
    ~TestProcess() override { stop(); }
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    // Asks the group to end (SIGTERM) and kills what is left of it after `grace`; answers whether
    // the program ended within `grace`.
    bool stop(std::chrono::milliseconds grace = std::chrono::seconds(10))
    {
        if (state() == QProcess::NotRunning)
            return true;
        const auto leader = static_cast<pid_t>(processId());
        signalProcessGroup(leader, SIGTERM);
        const bool ended = waitForFinished(static_cast<int>(grace.count()));
        if (!ended) {
            signalProcessGroup(leader, SIGKILL);
            waitForFinished(5000);
        } else {
            // What the program started and left behind; the group is gone when nothing is.
            ::kill(-leader, SIGKILL);
        }
        return ended;
    }
};

} // namespace vellumora::testing
