// How long a source of wrong pairing codes waits: free codes first, then waits that double up to
// a cap, forgotten after a quiet while; codes sent at once counted one by one; IPv6 sources count
// by their network.

#include "core/devices/pairing_attempts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using vellumora::core::devices::PairingAttempts;
using namespace std::chrono_literals;

namespace {

TEST(PairingAttempts, WaitsDoubleAfterTheFreeCodesUpToTheCapAndAreForgotten)
{
    PairingAttempts attempts;
    const auto sender = PairingAttempts::ofAddress("192.0.2.7");
    const auto start = PairingAttempts::Clock::now();
    auto now = start;
    for (int i = 1; i < PairingAttempts::kFreeAttempts; ++i) {
        EXPECT_FALSE(attempts.take(sender, now));
        EXPECT_FALSE(attempts.waitFor(sender, now)) << "wrong code " << i << " is free";
    }
    // Each wrong code once the wait is over: 1, 2, 4 … seconds, never more than the cap.
    std::vector<std::chrono::seconds> waits;
    for (int i = 0; i < 10; ++i) {
        ASSERT_FALSE(attempts.take(sender, now));
        const auto wait = attempts.waitFor(sender, now);
        ASSERT_TRUE(wait);
        waits.push_back(*wait);
        EXPECT_EQ(attempts.waitFor(sender, now + *wait - 1ms), 1s) << "rounded up, never 0";
        EXPECT_FALSE(attempts.waitFor(sender, now + *wait));
        now += *wait;
    }
    EXPECT_EQ(waits,
              (std::vector<std::chrono::seconds>{1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s, 60s, 60s}));
    // Other senders are not slowed down; a quiet sender starts afresh, as does a right code.
    EXPECT_FALSE(attempts.waitFor(PairingAttempts::ofAddress("192.0.2.8"), now));
    const auto later = now + PairingAttempts::kForgetAfter;
    EXPECT_FALSE(attempts.take(sender, later));
    EXPECT_FALSE(attempts.waitFor(sender, later));
    for (int i = 1; i < PairingAttempts::kFreeAttempts; ++i)
        EXPECT_FALSE(attempts.take(sender, later));
    ASSERT_TRUE(attempts.waitFor(sender, later));
    attempts.succeeded(sender);
    EXPECT_FALSE(attempts.waitFor(sender, later));
}

TEST(PairingAttempts, AddressesOfOneSenderCountAsOne)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool same;
    };
    // clang-format off
    const Case cases[] = {
        {"2001:db8:1:2::1",        "2001:db8:1:2:ffff::9",   true},   // one /64 network
        {"2001:db8:1:2::1",        "2001:db8:1:3::1",        false},
        {"::ffff:192.0.2.1",       "192.0.2.1",              true},   // IPv4 mapped into IPv6
        {"192.0.2.1",              "192.0.2.2",              false},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(PairingAttempts::ofAddress(c.a) == PairingAttempts::ofAddress(c.b), c.same)
            << c.a << " / " << c.b;
}

// Codes sent at once when a source's wait ends: one is taken, the others are told to wait.
TEST(PairingAttempts, CodesSentAtOnceAreTakenOneByOne)
{
    PairingAttempts attempts;
    const auto sender = PairingAttempts::ofAddress("192.0.2.9");
    const auto now = PairingAttempts::Clock::now();
    for (int i = 0; i < PairingAttempts::kFreeAttempts; ++i)
        ASSERT_FALSE(attempts.take(sender, now));
    const auto waitEnded = now + PairingAttempts::kFirstWait;
    std::atomic<int> taken{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < 16; ++i)
        senders.emplace_back([&] { taken += !attempts.take(sender, waitEnded); });
    for (auto& t : senders)
        t.join();
    EXPECT_EQ(taken.load(), 1);
}

} // namespace
