#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>

class QQuickItem;
class QQuickWindow;

namespace vellumora {

// For the library opening benchmark (development builds only): watches the window from its first
// frame until the book grid has painted titles and the interface thread has been idle a while,
// then logs one "Library open:" line and ends the application. Times are milliseconds of the
// system's monotonic clock, so the process that started this one can subtract its own start.
//   grid     the first frame swapped after the cover grid held tiles
//   view     the first frame swapped after the grid held a tile for every cell on screen (the
//            grid's first view may be built over several frames)
//   idle     the end of the last 100 ms window in which the interface thread ran 20 ms or more
//   stall    the longest the interface thread did not come back to its 5 ms heartbeat, from the
//            first frame to the steady reading
//   steady   resident memory `settleMs` after idle (peak: the highest resident size until then)
class LibraryOpenProbe : public QObject
{
public:
    LibraryOpenProbe(QQuickWindow& window, int settleMs, QObject* parent = nullptr);

    // The application's first frame: stalls count from here.
    void firstFrameDrawn();

    // A "kB" line of /proc/self/status ("VmRSS:"), in KiB; -1 where there is none.
    static qint64 statusKib(const char* field);
    // The library's cover grid in the window, if it shows one.
    static QQuickItem* findBookGrid(QQuickWindow& window);
    // Whether the grid has a tile for every cell it shows.
    static bool gridViewFilled(QQuickItem* grid);

private:
    void beat();
    QQuickItem* findGrid() const;
    void finish();

    QPointer<QQuickWindow> window_;
    QPointer<QQuickItem> grid_;
    QTimer heartbeat_;
    int settleMs_;
    double lastBeatMs_ = 0;
    double firstFrameMs_ = 0;
    double longestStallMs_ = 0;
    double windowStartMs_ = 0;
    double windowCpuStartMs_ = 0;
    double idleAtMs_ = 0;
    double gridMs_ = 0;
    // Set on the interface thread when the grid holds tiles before a frame is synchronised; the
    // swap of that frame (possibly on the render thread) turns it into the grid time.
    std::atomic<bool> gridPending_{false};
    std::atomic<double> gridSwappedMs_{0};
    double viewMs_ = 0;
    std::atomic<bool> viewPending_{false};
    std::atomic<double> viewSwappedMs_{0};
};

} // namespace vellumora
