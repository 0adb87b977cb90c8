#pragma once

// A frame clock the test moves itself: every advance is one frame.

#include "ui/gamification/animation/frame_clock.h"

#include <algorithm>

namespace vellumora::testing {

class ManualFrameClock : public FrameClock
{
public:
    double nowMs() const override { return now_; }

    // One frame `ms` later.
    void advance(double ms)
    {
        now_ += ms;
        emit ticked();
    }
    // Frames of `step` ms until `ms` have passed (the last one shorter when needed).
    void run(double ms, double step = 16)
    {
        while (ms > 0) {
            const double d = std::min(ms, step);
            advance(d);
            ms -= d;
        }
    }

private:
    double now_ = 0;
};

} // namespace vellumora::testing
