#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <vector>

class QQuickItem;
class QQuickWindow;

namespace vellumora {

// For the library scrolling benchmark (development builds only): once the book grid has shown a
// tile in every cell and `startAfterMs` more have passed, scrolls it down at a steady pace for
// two seconds, as a flick's animation moves it (its position follows the clock, stepped every
// 16 ms), then logs one "Library scroll:" line and ends the application. It reports the frames
// swapped while scrolling:
//   interval  the time between two swapped frames (what a user sees as smooth or not)
//   work      from the frame's start (after animating) to its swap: the interface thread's share
//             when the scene is drawn on it, as the software renderer does
//   stall     the longest the interface thread did not come back to its 5 ms heartbeat
// as median, 95th percentile and longest, in milliseconds, and the processor time of the
// interface thread and of the whole process while scrolling.
class LibraryScrollProbe : public QObject
{
public:
    LibraryScrollProbe(QQuickWindow& window, int startAfterMs, QObject* parent = nullptr);

    // The application's first frame: the probe starts watching the grid.
    void firstFrameDrawn();

private:
    void beat();
    void startScrolling();
    void step();
    void finish();

    QPointer<QQuickWindow> window_;
    QPointer<QQuickItem> grid_;
    QTimer heartbeat_;
    QTimer stepper_;
    int startAfterMs_;
    bool waiting_ = false;
    double viewMs_ = 0;
    double lastBeatMs_ = 0;
    double longestStallMs_ = 0;
    double scrollStartMs_ = 0;
    double startY_ = 0;
    double endY_ = 0;
    double threadCpuStartMs_ = 0;
    double processCpuStartMs_ = 0;
    std::atomic<bool> scrolling_{false};
    std::atomic<double> frameStartMs_{0};
    std::mutex framesLock_;
    std::vector<double> swaps_;
    std::vector<double> work_;
};

} // namespace vellumora
