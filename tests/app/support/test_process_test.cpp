// Programs the tests start end with them: the whole group at a stop, and the program itself when
// the test process dies without any clean-up (a sanitizer's abort, ctest's kill at the time-out).

#include "support/test_process.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using vellumora::testing::processGoneWithin;
using vellumora::testing::TestProcess;

namespace {

constexpr char kDyingTestPidFile[] = "VELLUMORA_TEST_PROCESS_PID_FILE";

} // namespace

TEST(TestProcess, AStopEndsTheWholeGroupAndKillsWhatIgnoresIt)
{
    {
        // What the program started in the background goes with it.
        TestProcess shell;
        shell.start("sh", {"-c", "sleep 60 & echo $!; wait"});
        ASSERT_TRUE(shell.waitForReadyRead(5000));
        const auto background = static_cast<pid_t>(shell.readLine().trimmed().toLongLong());
        ASSERT_GT(background, 0);
        EXPECT_TRUE(shell.stop());
        EXPECT_TRUE(processGoneWithin(background, std::chrono::seconds(5)));
    }
    {
        // A program that ignores the request is killed once the grace period is over.
        TestProcess stubborn;
        stubborn.start("sh", {"-c", "trap '' TERM; echo ready; while :; do sleep 0.1; done"});
        ASSERT_TRUE(stubborn.waitForReadyRead(5000));
        const auto pid = static_cast<pid_t>(stubborn.processId());
        EXPECT_FALSE(stubborn.stop(std::chrono::milliseconds(300)));
        EXPECT_EQ(stubborn.state(), QProcess::NotRunning);
        EXPECT_TRUE(processGoneWithin(pid, std::chrono::seconds(5)));
    }
}

TEST(TestProcess, AProgramEndsWhenTheTestProcessDiesWithoutCleaningUp)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dying child runs this test again from its start: it writes where its parent reads.
    std::optional<QTemporaryDir> dir;
    if (qEnvironmentVariableIsEmpty(kDyingTestPidFile)) {
        dir.emplace();
        ASSERT_TRUE(dir->isValid());
        qputenv(kDyingTestPidFile, dir->filePath("pid").toLocal8Bit());
    }
    const QString pidFile = qEnvironmentVariable(kDyingTestPidFile);
    EXPECT_DEATH(
        {
            TestProcess sleeper;
            sleeper.start("sleep", {"60"});
            if (sleeper.waitForStarted(5000)) {
                QFile file(pidFile);
                if (file.open(QIODevice::WriteOnly))
                    file.write(QByteArray::number(sleeper.processId()));
            }
            std::abort(); // no destructor runs
        },
        "");
    qunsetenv(kDyingTestPidFile);
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the program did not start";
    const auto pid = static_cast<pid_t>(file.readAll().toLongLong());
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(processGoneWithin(pid, std::chrono::seconds(5)));
}
