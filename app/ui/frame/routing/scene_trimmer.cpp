/*
 * Merges a burst of changes into one release by restarting a single timer on each change.
 */
#include "ui/frame/routing/scene_trimmer.h"

namespace vellumora {

SceneTrimmer::SceneTrimmer(std::function<void()> release, TimerScheduler& timers, QObject* parent)
    : QObject(parent), release_(std::move(release)), timers_(timers)
{
}

SceneTrimmer::~SceneTrimmer()
{
    if (waiting_)
        timers_.cancel(pending_);
}

void SceneTrimmer::changed()
{
    if (waiting_)
        timers_.cancel(pending_);
    waiting_ = true;
    pending_ = timers_.start(kQuietTime, [this] {
        // Cleared first, so that a changed() call from within release_ does not cancel the fired
        // timer.
        waiting_ = false;
        release_();
    });
}

} // namespace vellumora
