#pragma once

namespace vellumora::celebration {

// The main timeline of an overlay: a value that runs from 0 to 1 over the overlay's duration,
// linearly in frame time, and the side clocks derived from the time since it started. A skip
// runs the value to a target over a short fixed time and then on at the normal pace; a reverse
// runs it back to 0 at the normal pace. Times are milliseconds of the frame clock.
class OverlayTimeline
{
public:
    explicit OverlayTimeline(double durationMs) : duration_(durationMs) {}

    void start(double nowMs);
    // Moves to the frame time `nowMs`.
    void advanceTo(double nowMs);

    double value() const { return value_; }
    double durationMs() const { return duration_; }
    // Milliseconds since start (of the last advance).
    double elapsedMs() const { return now_ - started_; }
    bool started() const { return running_ || finished_; }
    // Forward: at 1; reversed: back at 0.
    bool finished() const { return finished_; }
    bool reversed() const { return reverse_; }
    bool skipping() const { return skipMs_ > 0; }

    // From the current value to `target` in `ms`, linearly; from there on at the normal pace.
    void skipTo(double target, double ms);
    // Back to 0 from the current value at the normal pace.
    void reverse();

    // Side clocks: 0 to 1 over the period, once and then held at 1; repeating from 0; and forth
    // and back (0 → 1 → 0 over two periods).
    double once(double periodMs) const;
    double loop(double periodMs) const;
    double pingPong(double periodMs) const;

private:
    double duration_;
    double started_ = 0;
    double now_ = 0;
    // The value and time the current run started from.
    double anchorValue_ = 0;
    double anchorTime_ = 0;
    double value_ = 0;
    double target_ = 1;
    double skipMs_ = 0;
    bool running_ = false;
    bool finished_ = false;
    bool reverse_ = false;
};

} // namespace vellumora::celebration
