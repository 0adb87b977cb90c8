/*
 * Measures how smoothly the book grid scrolls, then ends the application with the result. The
 * heartbeat waits until the grid is seen filled, lets the start delay pass and hands over to a
 * second timer that moves the grid. While the scrolling flag is set, each swapped frame is
 * recorded, possibly from the render thread, into lists guarded by a mutex. The final step turns
 * those lists into spreads and picks the exit code. firstFrameDrawn() has to be called to set it
 * going.
 */
#include "ui/frame/startup/library_scroll_probe.h"

#include "ui/frame/startup/library_open_probe.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace vellumora {

namespace {

constexpr int kScrollBeatMs = 5;
constexpr int kScrollStepMs = 16;
// At the speed below, 2000 ms move the view by at most 6750 pixels.
constexpr double kScrollMs = 2000;
// About three screens a second: a brisk flick, kept up.
constexpr double kScrollPixelsPerMs = 54.0 / 16.0;
// Counts from the first frame and applies only until the filled grid has been seen.
constexpr double kScrollGiveUpMs = 120'000;

double scrollNowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Processor time of the calling thread or of the whole process, in milliseconds.
double scrollCpuMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct ScrollSpread
{
    double median = 0;
    double p95 = 0;
    double longest = 0;
};

// Takes its own copy to sort. No values give all zeros.
ScrollSpread scrollSpreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    // Picks a real value without interpolating: of 100 values the median is index 50 and the 95th
    // percentile index 95, and of 4 the median is the third. The minimum keeps the index inside
    // the list.
    const auto at = [&](double share) {
        return values[std::min(values.size() - 1, size_t(std::floor(share * values.size())))];
    };
    return {at(0.5), at(0.95), values.back()};
}

} // namespace

LibraryScrollProbe::LibraryScrollProbe(QQuickWindow& window, int startAfterMs, QObject* parent)
    : QObject(parent), window_(&window), startAfterMs_(startAfterMs)
{
    connect(&window, &QQuickWindow::afterAnimating, this, [this] {
        // Set before the early return, because the work times need it for frames long after the
        // grid was found.
        frameStartMs_ = scrollNowMs();
        if (viewMs_ > 0 || !window_)
            return;
        if (!grid_)
            grid_ = LibraryOpenProbe::findBookGrid(*window_);
        if (LibraryOpenProbe::gridViewFilled(grid_))
            viewMs_ = scrollNowMs();
    });
    connect(
        &window, &QQuickWindow::frameSwapped, this,
        [this] {
            if (!scrolling_)
                return;
            // Read before taking the lock, so waiting for the lock does not lengthen the frame.
            const double now = scrollNowMs();
            const std::lock_guard lock(framesLock_);
            swaps_.push_back(now);
            // Zero means no frame has started since scrolling began, so this swap has no known
            // start and adds an interval point only.
            if (frameStartMs_.load() > 0)
                work_.push_back(now - frameStartMs_.load());
        },
        Qt::DirectConnection);
    heartbeat_.setTimerType(Qt::PreciseTimer);
    heartbeat_.setInterval(kScrollBeatMs);
    connect(&heartbeat_, &QTimer::timeout, this, &LibraryScrollProbe::beat);
    stepper_.setTimerType(Qt::PreciseTimer);
    stepper_.setInterval(kScrollStepMs);
    connect(&stepper_, &QTimer::timeout, this, &LibraryScrollProbe::step);
}

void LibraryScrollProbe::firstFrameDrawn()
{
    if (heartbeat_.isActive())
        return;
    lastBeatMs_ = scrollNowMs();
    // Until scrolling starts, this field holds the first frame's time, from which the give-up
    // limit is counted.
    scrollStartMs_ = lastBeatMs_;
    heartbeat_.start();
}

void LibraryScrollProbe::beat()
{
    const double now = scrollNowMs();
    if (scrolling_)
        longestStallMs_ = std::max(longestStallMs_, now - lastBeatMs_ - kScrollBeatMs);
    lastBeatMs_ = now;
    // The waiting flag is not cleared again, so the start is scheduled once.
    if (viewMs_ > 0 && !waiting_ && !scrolling_) {
        waiting_ = true;
        QTimer::singleShot(startAfterMs_, Qt::PreciseTimer, this,
                           &LibraryScrollProbe::startScrolling);
    }
    if (!scrolling_ && !waiting_ && now - scrollStartMs_ > kScrollGiveUpMs)
        finish();
}

void LibraryScrollProbe::startScrolling()
{
    // The grid may have been destroyed during the delay; the run then ends as failed.
    if (!grid_) {
        finish();
        return;
    }
    startY_ = grid_->property("contentY").toDouble();
    const double contentHeight = grid_->property("contentHeight").toDouble();
    // A content height of 10000 in a view of 900 ends at 9100. Content shorter than the view
    // leaves the end at the start, so nothing moves.
    endY_ = std::max(startY_, contentHeight - grid_->height());
    scrollStartMs_ = scrollNowMs();
    // Restarts the stall measure, so time before the scroll is not counted.
    lastBeatMs_ = scrollStartMs_;
    threadCpuStartMs_ = scrollCpuMs(CLOCK_THREAD_CPUTIME_ID);
    processCpuStartMs_ = scrollCpuMs(CLOCK_PROCESS_CPUTIME_ID);
    // Cleared before the flag below lets swaps be recorded, so a frame begun earlier does not
    // count as work.
    frameStartMs_ = 0;
    scrolling_ = true;
    stepper_.start();
}

void LibraryScrollProbe::step()
{
    // The position follows the clock and not the number of steps: at 160 ms the grid is 540 pixels
    // down, however many steps ran. A late step jumps to where it should be.
    const double elapsed = scrollNowMs() - scrollStartMs_;
    if (grid_)
        grid_->setProperty("contentY", std::min(endY_, startY_ + kScrollPixelsPerMs *
                                                                     std::min(elapsed, kScrollMs)));
    if (elapsed >= kScrollMs) {
        // Stopped first, so the finish is scheduled once.
        stepper_.stop();
        // The frame of the last step.
        QTimer::singleShot(100, this, &LibraryScrollProbe::finish);
    }
}

void LibraryScrollProbe::finish()
{
    // Remembered before the flag is cleared; clearing it stops the recording of further swaps.
    const bool scrolled = scrolling_;
    scrolling_ = false;
    const double threadCpu = scrollCpuMs(CLOCK_THREAD_CPUTIME_ID) - threadCpuStartMs_;
    const double processCpu = scrollCpuMs(CLOCK_PROCESS_CPUTIME_ID) - processCpuStartMs_;
    heartbeat_.stop();
    stepper_.stop();
    std::vector<double> intervals;
    std::vector<double> work;
    {
        // A swap on the render thread may still be adding its entry.
        const std::lock_guard lock(framesLock_);
        for (size_t i = 1; i < swaps_.size(); ++i)
            intervals.push_back(swaps_[i] - swaps_[i - 1]);
        work = work_;
    }
    const ScrollSpread interval = scrollSpreadOf(intervals);
    const ScrollSpread frame = scrollSpreadOf(work);
    const double moved = grid_ ? grid_->property("contentY").toDouble() - startY_ : 0;
    qDebug().noquote() << QStringLiteral("Library scroll: %1 frames, %2 px, frame interval %3 / "
                                         "%4 / %5 ms, frame work %6 / %7 / %8 ms, longest stall "
                                         "%9 ms, processor %10 ms on the interface thread, "
                                         "%11 ms in all")
                              .arg(intervals.size() + (intervals.empty() ? 0 : 1))
                              .arg(moved, 0, 'f', 0)
                              .arg(interval.median, 0, 'f', 2)
                              .arg(interval.p95, 0, 'f', 2)
                              .arg(interval.longest, 0, 'f', 2)
                              .arg(frame.median, 0, 'f', 2)
                              .arg(frame.p95, 0, 'f', 2)
                              .arg(frame.longest, 0, 'f', 2)
                              .arg(longestStallMs_, 0, 'f', 2)
                              .arg(scrolled ? threadCpu : 0, 0, 'f', 1)
                              .arg(scrolled ? processCpu : 0, 0, 'f', 1);
    // More than 10 intervals are needed, which takes at least 12 swapped frames.
    QCoreApplication::exit(scrolled && intervals.size() > 10 ? 0 : 1);
}

} // namespace vellumora
