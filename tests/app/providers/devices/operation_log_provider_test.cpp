// The operation log provider on its own, with calls that answer when the test says so.

#include "providers/devices/operation_log_provider.h"

#include "app/support/await_task.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace vellumora;
using vellumora::testing::awaitTask;

TEST(OperationLogProvider, AReadTheProviderDoesNotOutliveAsksNothingMoreOfIt)
{
    // The counter outlives the provider, so the test sees a count asked for after it went.
    auto counted = std::make_shared<int>(0);
    OperationLogProvider::Calls calls;
    calls.list = [](auto, auto, auto, auto, std::uint64_t,
                    std::uint64_t) -> QCoro::Task<std::vector<protocol::CoreOperationLogEntry>> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return {};
    };
    calls.count = [counted](auto, auto, auto, auto) -> QCoro::Task<std::uint64_t> {
        ++*counted;
        co_return std::uint64_t{0};
    };
    auto provider = std::make_unique<OperationLogProvider>(std::move(calls));
    auto reading = provider->loadEntries();
    provider.reset(); // the page is still being read
    awaitTask(std::move(reading));
    EXPECT_EQ(*counted, 0);
}
