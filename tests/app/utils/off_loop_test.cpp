// Work handed off the event loop comes back to it with its value or its error.

#include "support/await_task.h"
#include "utils/async/off_loop.h"

#include <QCoro/QCoroTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;
using vellumora::runOnOwnThread;
using vellumora::testing::awaitTask;

namespace {

// Waits on the event loop of the thread it runs on, then tells which thread that was.
QCoro::Task<QThread*> threadAfterATimer(bool fail)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(5ms);
    co_await timer;
    if (fail)
        throw std::runtime_error("work failed");
    co_return QThread::currentThread();
}

TEST(OffLoop, OwnThreadRunsCoroutinesAndHandsBackValueOrError)
{
    QCoro::Task<QThread*> running =
        runOnOwnThread<QThread*>([] { return threadAfterATimer(false); });
    QThread* const ranOn = awaitTask(std::move(running));
    EXPECT_NE(ranOn, nullptr);
    EXPECT_NE(ranOn, QThread::currentThread()) << "the work waited on a loop of its own";

    QCoro::Task<QThread*> failing =
        runOnOwnThread<QThread*>([] { return threadAfterATimer(true); });
    EXPECT_THROW(awaitTask(std::move(failing)), std::runtime_error);
}

} // namespace
