/*
 * Times how the library appears after the first frame and ends the application with the result.
 * Window signals do the detecting: before a frame is drawn the grid is inspected and a pending
 * flag set, and the swap that follows stamps the time. A 5 ms heartbeat on the interface thread
 * collects those stamps, measures stalls and processor use, and decides when things have settled.
 * Nothing is timed until firstFrameDrawn() has set the baselines and started the heartbeat.
 */
#include "ui/frame/startup/library_open_probe.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace vellumora {

namespace {

constexpr int kBeatMs = 5;
constexpr double kBusyWindowMs = 100;
constexpr double kBusyCpuMs = 20;
// How long the interface thread must stay idle before the idle time counts as found.
constexpr double kQuietMs = 2000;
constexpr double kGiveUpMs = 120'000;

double probeNowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Processor time of the calling thread, in milliseconds (0 where the system cannot tell).
double probeThreadCpuMs()
{
#ifdef CLOCK_THREAD_CPUTIME_ID
    // Zeroed first, so a failed clock call reads as 0. One second and 500,000,000 ns give 1500 ms.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
#else
    return 0;
#endif
}

// Depth first, the item itself before its children, along the visual tree; the first match wins
// and null means none.
QQuickItem* findNamedItem(QQuickItem* item, const QString& name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findNamedItem(child, name))
            return found;
    }
    return nullptr;
}

// The weaker of the two grid tests: one visible tile is enough. A positive count alone is not,
// because the model can have rows before their tiles exist.
bool gridHoldsTiles(QQuickItem* grid)
{
    if (!grid || !grid->isVisible() || grid->property("count").toInt() <= 0)
        return false;
    const auto* content = grid->property("contentItem").value<QQuickItem*>();
    if (!content)
        return false;
    const QList<QQuickItem*> tiles = content->childItems();
    for (const QQuickItem* tile : tiles) {
        if (tile->objectName() == QLatin1String("bookTile") && tile->isVisible())
            return true;
    }
    return false;
}

} // namespace

// The rows between the grid's content position and its bottom edge, each as many columns as fit,
// up to the books that are left.
bool LibraryOpenProbe::gridViewFilled(QQuickItem* grid)
{
    if (!grid || !grid->isVisible())
        return false;
    const int count = grid->property("count").toInt();
    const double cellWidth = grid->property("cellWidth").toDouble();
    const double cellHeight = grid->property("cellHeight").toDouble();
    const auto* content = grid->property("contentItem").value<QQuickItem*>();
    if (count <= 0 || cellWidth <= 0 || cellHeight <= 0 || !content)
        return false;
    const double top = grid->property("contentY").toDouble();
    const double bottom = top + grid->height();
    // A width of 1000 with cells of 180 gives 5 columns; a grid narrower than one cell still
    // counts as one.
    const int columns = std::max(1, int(grid->width() / cellWidth));
    // The content position can be negative while the view is pulled past its top, so it is clamped
    // to row 0.
    const int firstRow = int(std::max(0.0, top) / cellHeight);
    // With cells 250 high, a top of 0 and a bottom of 900, ceil(3.6) - 1 makes row 3 the last. A
    // bottom of exactly 1000 also gives row 3, so a row that only touches the edge is not
    // expected.
    const int lastRow = int(std::ceil(bottom / cellHeight)) - 1;
    // Four rows of 5 columns ask for 20 tiles, but with 12 books only 12. The inner maximum keeps
    // the remainder from going negative when the first row lies past the last book.
    const qsizetype cells =
        std::min<qsizetype>(qsizetype(std::max(0, lastRow - firstRow + 1)) * columns,
                            std::max<qsizetype>(0, count - qsizetype(firstRow) * columns));
    qsizetype tilesOnScreen = 0;
    const QList<QQuickItem*> tiles = content->childItems();
    for (const QQuickItem* tile : tiles) {
        if (tile->objectName() == QLatin1String("bookTile") && tile->isVisible() &&
            tile->y() < bottom && tile->y() + tile->height() > std::max(0.0, top))
            ++tilesOnScreen;
    }
    return cells > 0 && tilesOnScreen >= cells;
}

// The field must include its colon: the text after it is trimmed and its first word is the number,
// so "VmRSS:  1234 kB" gives 1234.
qint64 LibraryOpenProbe::statusKib(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

LibraryOpenProbe::LibraryOpenProbe(QQuickWindow& window, int settleMs, QObject* parent)
    : QObject(parent), window_(&window), settleMs_(settleMs)
{
    connect(&window, &QQuickWindow::afterAnimating, this, [this] {
        // Once the full view has been noted there is nothing left to look for, so later frames
        // skip the search.
        if (viewPending_)
            return;
        if (!grid_)
            grid_ = findGrid();
        if (!gridPending_ && gridHoldsTiles(grid_))
            gridPending_ = true;
        // Checked only after the grid flag, so the view is not noted before the grid; one frame
        // may set both.
        if (gridPending_ && gridViewFilled(grid_))
            viewPending_ = true;
    });
    // Runs directly on the thread that swaps, so the stamp is not delayed by a busy interface
    // thread. That is why these fields are atomic. Zero means not stamped yet, which keeps the
    // first swap only.
    connect(
        &window, &QQuickWindow::frameSwapped, this,
        [this] {
            if (gridPending_ && gridSwappedMs_.load() == 0)
                gridSwappedMs_ = probeNowMs();
            if (viewPending_ && viewSwappedMs_.load() == 0)
                viewSwappedMs_ = probeNowMs();
        },
        Qt::DirectConnection);
    heartbeat_.setTimerType(Qt::PreciseTimer);
    heartbeat_.setInterval(kBeatMs);
    connect(&heartbeat_, &QTimer::timeout, this, &LibraryOpenProbe::beat);
}

void LibraryOpenProbe::firstFrameDrawn()
{
    // Later calls must not move the baselines.
    if (firstFrameMs_ > 0)
        return;
    firstFrameMs_ = probeNowMs();
    lastBeatMs_ = firstFrameMs_;
    windowStartMs_ = firstFrameMs_;
    // This clock belongs to the calling thread, so the call has to come from the thread that runs
    // the heartbeat.
    windowCpuStartMs_ = probeThreadCpuMs();
    idleAtMs_ = firstFrameMs_;
    heartbeat_.start();
}

QQuickItem* LibraryOpenProbe::findBookGrid(QQuickWindow& window)
{
    return findNamedItem(window.contentItem(), QStringLiteral("bookCoverGrid"));
}

QQuickItem* LibraryOpenProbe::findGrid() const
{
    return window_ ? findBookGrid(*window_) : nullptr;
}

void LibraryOpenProbe::beat()
{
    const double now = probeNowMs();
    // Beats 45 ms apart count as a 40 ms stall; an early beat gives a negative value, which the
    // maximum drops.
    longestStallMs_ = std::max(longestStallMs_, now - lastBeatMs_ - kBeatMs);
    lastBeatMs_ = now;
    if (now - windowStartMs_ >= kBusyWindowMs) {
        const double cpu = probeThreadCpuMs();
        if (cpu - windowCpuStartMs_ >= kBusyCpuMs)
            idleAtMs_ = now;
        windowStartMs_ = now;
        windowCpuStartMs_ = cpu;
    }
    if (gridMs_ == 0 && gridSwappedMs_.load() > 0)
        gridMs_ = gridSwappedMs_.load();
    if (viewMs_ == 0 && viewSwappedMs_.load() > 0)
        viewMs_ = viewSwappedMs_.load();
    // Quiet counts from the latest of the three. Idle at 5000, view at 6200 and a settle time of
    // 3000 end the run at 11200.
    const double quietSince = std::max({idleAtMs_, gridMs_, viewMs_});
    const bool settled = viewMs_ > 0 && now - quietSince >= kQuietMs + settleMs_;
    if (settled || now - firstFrameMs_ > kGiveUpMs)
        finish();
}

void LibraryOpenProbe::finish()
{
    heartbeat_.stop();
    // arg() fills the lowest marker left, so the values must follow the marker numbers; the view
    // is %8 and comes last. A time that was not reached prints as 0.0, and the processor figure
    // covers the thread's whole life.
    qDebug().noquote() << QStringLiteral("Library open: first frame at %1, grid at %2, view at %8, "
                                         "idle at %3, longest stall %4 ms, interface thread %5 "
                                         "ms of processor, peak RSS %6 KiB, steady RSS %7 KiB")
                              .arg(firstFrameMs_, 0, 'f', 1)
                              .arg(gridMs_, 0, 'f', 1)
                              .arg(idleAtMs_, 0, 'f', 1)
                              .arg(longestStallMs_, 0, 'f', 1)
                              .arg(probeThreadCpuMs(), 0, 'f', 1)
                              .arg(LibraryOpenProbe::statusKib("VmHWM:"))
                              .arg(LibraryOpenProbe::statusKib("VmRSS:"))
                              .arg(viewMs_, 0, 'f', 1);
    QCoreApplication::exit(viewMs_ > 0 ? 0 : 1);
}

} // namespace vellumora
