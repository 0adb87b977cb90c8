/*
 * Computes the value from an anchor (a value and a time) and the time passed since, so uneven
 * frames cause no drift. start, skipTo and reverse set a new anchor; advanceTo moves the clock and
 * ends the run at 1 or, reversed, at 0. The side clocks read the time since start and ignore skips
 * and reversal.
 */
#include "overlay_timeline.h"

#include <algorithm>
#include <cmath>

namespace vellumora::celebration {

void OverlayTimeline::start(double nowMs)
{
    started_ = now_ = anchorTime_ = nowMs;
    anchorValue_ = value_ = 0;
    running_ = true;
    finished_ = false;
    reverse_ = false;
    skipMs_ = 0;
}

void OverlayTimeline::advanceTo(double nowMs)
{
    // Time never runs backwards, and it moves on after the run has finished, so the side clocks
    // keep going.
    now_ = std::max(now_, nowMs);
    if (!running_)
        return;
    const double since = now_ - anchorTime_;
    if (skipMs_ > 0) {
        const double f = std::min(1.0, since / skipMs_);
        value_ = anchorValue_ + (target_ - anchorValue_) * f;
        if (f < 1)
            return;
        // The skip reached its target: on from there at the normal pace.
        value_ = target_;
        // Time left over counts: with a duration of 3000, a skip to 0.8 in 300 ms, seen after 360
        // ms, gives 0.8 + 60 / 3000 = 0.82.
        anchorValue_ = target_;
        anchorTime_ += skipMs_;
        skipMs_ = 0;
        advanceTo(nowMs);
        return;
    }
    if (reverse_) {
        value_ = std::max(0.0, anchorValue_ - since / duration_);
        if (value_ <= 0) {
            running_ = false;
            finished_ = true;
        }
        return;
    }
    value_ = std::min(1.0, anchorValue_ + since / duration_);
    if (value_ >= 1) {
        running_ = false;
        finished_ = true;
    }
}

void OverlayTimeline::skipTo(double target, double ms)
{
    if (!running_)
        return;
    reverse_ = false;
    anchorValue_ = value_;
    // Counts from the last advance, not from the moment of the call.
    anchorTime_ = now_;
    target_ = target;
    skipMs_ = ms;
}

void OverlayTimeline::reverse()
{
    // A finished forward run may go back as well (an entrance that then leaves).
    if (reverse_ || !started())
        return;
    running_ = true;
    finished_ = false;
    reverse_ = true;
    skipMs_ = 0;
    anchorValue_ = value_;
    anchorTime_ = now_;
}

double OverlayTimeline::once(double periodMs) const
{
    return std::clamp(elapsedMs() / periodMs, 0.0, 1.0);
}

double OverlayTimeline::loop(double periodMs) const
{
    const double cycles = elapsedMs() / periodMs;
    return cycles - std::floor(cycles);
}

double OverlayTimeline::pingPong(double periodMs) const
{
    const double cycles = elapsedMs() / periodMs;
    // 1.25 periods give phase 1.25, which is 0.75 on the way back.
    const double phase = std::fmod(cycles, 2.0);
    return phase <= 1 ? phase : 2 - phase;
}

} // namespace vellumora::celebration
