/*
 * Drives one book list import through the real interface as a coroutine and measures its time and
 * memory. The first frame starts it, once; it then moves between pages with the router, answers
 * the file prompt itself and polls the library's grid until the books show or time runs out.
 * Memory is sampled between these steps, so their order decides what each figure means. The
 * process's exit code tells whether enough books appeared.
 */
#include "ui/frame/startup/library_import_probe.h"

#include "providers/book_refresh_notifier.h"
#include "ui/backup/settings_group/import_actions.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/startup/library_open_probe.h"
#include "ui/frame/state/app_state.h"
#include "utils/async/detached.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include <chrono>

namespace vellumora {

namespace {

constexpr auto kImportPollInterval = std::chrono::milliseconds(50);
// How long a page is given to build before the probe acts on it.
constexpr auto kImportSettle = std::chrono::milliseconds(1000);
// Limits the wait for the grid only; the import itself has no time limit here.
constexpr qint64 kImportGiveUpMs = 120'000;
// A list shorter than this is no import worth the measure.
constexpr qint64 kImportedAtLeast = 1000;

} // namespace

LibraryImportProbe::LibraryImportProbe(QQuickWindow& window, AppState& state, AppRouter& router,
                                       QString file, int settleMs, QObject* parent)
    : QObject(parent), window_(&window), state_(state), router_(router), file_(std::move(file)),
      settleMs_(settleMs)
{
}

void LibraryImportProbe::firstFrameDrawn()
{
    if (started_)
        return;
    started_ = true;
    runDetached(run());
}

QCoro::Task<void> LibraryImportProbe::run()
{
    // Held in the coroutine's frame, so it can still be read after the probe is deleted during a
    // wait; members may be touched only after checking it.
    QPointer self(this);
    const qint64 before = LibraryOpenProbe::statusKib("VmRSS:");
    // As a user does: the settings page, its book list import with the file picked in the
    // window's picker, then back to the library.
    router_.navigate(QStringLiteral("/settings"));
    co_await QCoro::sleepFor(kImportSettle);
    if (!self)
        co_return;
    ViewPrompts& prompts = state_.windowPrompts();
    // Connected before the import starts, so its request is not missed. The queued connection
    // answers on a later turn of the event loop, not from inside the signal.
    const QMetaObject::Connection picking = connect(
        &prompts, &ViewPrompts::requested, this,
        [this, &prompts](int serial, const QString& kind, const QVariantMap&) {
            if (kind == QLatin1String("openFile"))
                prompts.answer(serial, QUrl::fromLocalFile(file_));
        },
        Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    co_await state_.importActions().importCsv();
    if (!self)
        co_return;
    // From here on, file prompts are no longer answered with the list.
    disconnect(picking);
    const qint64 importMs = clock.elapsed();
    const qint64 afterImport = LibraryOpenProbe::statusKib("VmRSS:");
    router_.navigate(QStringLiteral("/books"));
    // The library page reads the catalogue again, as after any change of the books.
    state_.bookRefresh().refresh();
    // Restarted so that the time to show the books excludes the import.
    clock.restart();
    qint64 count = 0;
    // `self` is tested first because window_ is a member of the probe. A grid not built yet counts
    // as 0 books and is polled again after 50 ms.
    while (self && window_ && clock.elapsed() < kImportGiveUpMs) {
        QQuickItem* grid = LibraryOpenProbe::findBookGrid(*window_);
        count = grid ? grid->property("count").toLongLong() : 0;
        if (count >= kImportedAtLeast)
            break;
        co_await QCoro::sleepFor(kImportPollInterval);
    }
    if (!self || !window_)
        co_return;
    const qint64 shownMs = clock.elapsed();
    const qint64 shown = LibraryOpenProbe::statusKib("VmRSS:");
    co_await QCoro::sleepFor(std::chrono::milliseconds(settleMs_));
    if (!self)
        co_return;
    qDebug().noquote() << QStringLiteral("Library import: %1 books in %2 ms, shown %3 ms later; "
                                         "RSS before %4 KiB, after the import %5 KiB, shown %6 "
                                         "KiB, settled %7 KiB (anonymous %8 KiB), peak %9 KiB")
                              .arg(count)
                              .arg(importMs)
                              .arg(shownMs)
                              .arg(before)
                              .arg(afterImport)
                              .arg(shown)
                              .arg(LibraryOpenProbe::statusKib("VmRSS:"))
                              .arg(LibraryOpenProbe::statusKib("RssAnon:"))
                              .arg(LibraryOpenProbe::statusKib("VmHWM:"));
    // A wait that ran out still logs its figures, but fails: 999 books after 120 seconds exit with
    // 1, while 1000 exit with 0.
    QCoreApplication::exit(count >= kImportedAtLeast ? 0 : 1);
}

} // namespace vellumora
