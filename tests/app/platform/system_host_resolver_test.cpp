// The system resolver behind host-name look-ups of found services: answers come back as
// addresses, and a name that does not resolve fails instead of answering nothing.
#include "platform/discovery/system_host_resolver.h"

#include "support/await_task.h"

#include <gtest/gtest.h>

using namespace vellumora;
using namespace std::chrono_literals;
using vellumora::testing::awaitTask;

TEST(SystemHostResolverTest, ResolvesKnownNamesAndFailsOnUnknownOnes)
{
    SystemHostResolver resolver;
    const auto addresses = awaitTask(resolver.lookup("localhost", 2s));
    EXPECT_TRUE(std::any_of(addresses.begin(), addresses.end(),
                            [](const QHostAddress& a) { return a.isLoopback(); }));
    EXPECT_THROW(awaitTask(resolver.lookup("no-such-host.invalid", 2s)), std::runtime_error);
}
