#pragma once

#include "platform/timer_scheduler.h"

#include <QObject>

#include <chrono>
#include <functional>

namespace vellumora {

// Hands back what the window keeps for pages no longer shown, once the user has stayed on a page
// for a while: the renderer keeps a pipeline (a compiled shader program) for every batch it ever
// drew and never drops one on its own, and the allocator keeps the blocks of closed pages. Every
// page change (or a theme or language change) restarts the wait, so that a burst of changes
// releases once, after it, and never while the user moves between pages.
class SceneTrimmer : public QObject
{
public:
    static constexpr std::chrono::milliseconds kQuietTime{4000};

    // `release` gives the memory back (the window's cached graphics resources, the allocator's
    // freed blocks).
    explicit SceneTrimmer(std::function<void()> release,
                          TimerScheduler& timers = TimerScheduler::system(),
                          QObject* parent = nullptr);
    ~SceneTrimmer() override;

    // Something changed on screen: the release waits for kQuietTime from now.
    void changed();

private:
    std::function<void()> release_;
    TimerScheduler& timers_;
    TimerScheduler::Id pending_ = 0;
    bool waiting_ = false;
};

} // namespace vellumora
