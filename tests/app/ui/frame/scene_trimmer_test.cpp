#include "ui/frame/routing/scene_trimmer.h"

#include "app/support/fake_timers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vellumora;
using vellumora::testing::FakeTimers;

namespace {

constexpr qint64 kQuiet = SceneTrimmer::kQuietTime.count();

// Moving from page to page releases nothing: the release comes once, after the user has stayed on
// a page for the quiet time, and a trimmer that goes away first leaves nothing behind to fire.
TEST(SceneTrimmer, ReleasesOnceThePagesHaveSettled)
{
    FakeTimers timers;
    int releases = 0;
    auto trimmer = std::make_unique<SceneTrimmer>([&releases] { ++releases; }, timers);
    for (int page = 0; page < 5; ++page) {
        trimmer->changed();
        timers.advance(kQuiet - 1);
    }
    EXPECT_EQ(releases, 0);
    timers.advance(1);
    EXPECT_EQ(releases, 1);
    timers.advance(10 * kQuiet);
    EXPECT_EQ(releases, 1);

    trimmer->changed();
    trimmer.reset();
    EXPECT_EQ(timers.pendingCount(), 0u);
    timers.advance(kQuiet);
    EXPECT_EQ(releases, 1);
}

} // namespace
