#pragma once

// A celebration service on a frame clock and timers the test moves itself, with fixed particle
// seeds and the keys as texts.

#include "app/support/fake_timers.h"
#include "app/support/manual_frame_clock.h"

#include "ui/gamification/celebrations/celebration_service.h"
#include "ui/gamification/celebrations/overlay_host.h"
#include "ui/gamification/overlays/celebration_overlay.h"

#include <memory>

namespace vellumora::testing {

class CelebrationClock
{
public:
    CelebrationClock()
        : service(timers, [](const QString& key) { return QStringLiteral("[%1]").arg(key); })
    {
        auto frames = std::make_unique<ManualFrameClock>();
        clock = frames.get();
        service.replaceClock(std::move(frames));
        service.setSeed(7);
        service.setCounter([](const QString& key, qint64 count) {
            return QStringLiteral("[%1 %2]").arg(key).arg(count);
        });
    }

    // Frames and timers together, `step` ms apart, for `ms`: each frame is drawn, then the
    // timers due by then fire.
    void run(double ms, double step = 16)
    {
        while (ms > 0) {
            const double d = std::min(ms, step);
            clock->advance(d);
            timers.advance(qint64(d));
            ms -= d;
        }
    }
    // Runs 1 ms frames until `layer` is empty (at most `limit` ms); the time it took.
    double runUntilEmpty(OverlayHost& layer, double limit = 10000)
    {
        double spent = 0;
        while (layer.count() > 0 && spent < limit) {
            run(1, 1);
            spent += 1;
        }
        return spent;
    }

    template <typename T> T* top(OverlayHost& layer)
    {
        return layer.count() ? qobject_cast<T*>(layer.at(layer.count() - 1)) : nullptr;
    }

    FakeTimers timers;
    ManualFrameClock* clock = nullptr;
    CelebrationService service;
};

} // namespace vellumora::testing
