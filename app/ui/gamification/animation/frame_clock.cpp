/*
 * Counts the overlays that need frames and ticks while the count is above 0. The first hold and
 * the last release switch the frame source. With a window, each tick asks for the next frame
 * itself, so the chain ends once nobody holds the clock.
 */
#include "frame_clock.h"

#include <QQuickWindow>

namespace vellumora {

void FrameClock::hold()
{
    if (++holders_ == 1)
        framesWanted(true);
}

void FrameClock::release()
{
    if (holders_ > 0 && --holders_ == 0)
        framesWanted(false);
}

WindowFrameClock::WindowFrameClock(QObject* parent) : FrameClock(parent)
{
    elapsed_.start();
    fallback_.setInterval(16);
    connect(&fallback_, &QTimer::timeout, this, &WindowFrameClock::onFrame);
}

void WindowFrameClock::attach(QQuickWindow* window)
{
    if (window_)
        disconnect(window_, nullptr, this, nullptr);
    window_ = window;
    if (window_) {
        connect(window_, &QQuickWindow::afterAnimating, this, &WindowFrameClock::onFrame);
        fallback_.stop();
    }
    // Holders from before the switch go on with the new source.
    framesWanted(holders() > 0);
}

double WindowFrameClock::nowMs() const
{
    return double(elapsed_.nsecsElapsed()) / 1e6;
}

void WindowFrameClock::framesWanted(bool wanted)
{
    if (window_) {
        if (wanted)
            window_->update();
        return;
    }
    if (wanted)
        fallback_.start();
    else
        fallback_.stop();
}

void WindowFrameClock::onFrame()
{
    if (holders() == 0) {
        fallback_.stop();
        return;
    }
    // A slot may release the clock here, hence the second look at holders() below.
    emit ticked();
    // The next frame, as long as an overlay still plays.
    if (window_ && holders() > 0)
        window_->update();
}

} // namespace vellumora
