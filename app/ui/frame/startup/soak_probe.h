#pragma once

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QQuickWindow;

namespace vellumora {

class AppRouter;
class AppState;

// What the process holds at one moment, for the soak benchmark's samples.
struct SoakReading
{
    qint64 rssKib = 0;
    qint64 anonymousKib = 0;
    // The allocator's view: bytes handed out and still live, and bytes freed but kept.
    qint64 heapInUseKib = 0;
    qint64 heapFreeKib = 0;
    // The window's items; the objects and the item models below the window, its items, the
    // router (the pages and their controllers) and the application root; the pages on the
    // router's stacks.
    int items = 0;
    int objects = 0;
    int pages = 0;
    int models = 0;

    // The figures of this process now; `window` and `root` may be null.
    static SoakReading take(QQuickWindow* window, const AppRouter* router, const QObject* root);
    QString describe() const;
};

// For the soak benchmark (development builds only): once the library shows its books, uses the
// application as a person does for `minutes` minutes — every main page, the library's search,
// books opened and closed, a round of each game, the theme and the language changed — and logs a
// "Soak sample" line with a SoakReading every kSampleMs from the moment the library showed, a
// "Soak round N settled" line with one at the end of each round (always on the settings page, once
// the window has released what it keeps), then one "Soak: ended" line, and ends the application.
// With 0 minutes it ends once the library shows (a first start that sets the profile up).
class SoakProbe : public QObject
{
public:
    static constexpr int kSampleMs = 10'000;

    SoakProbe(QQuickWindow& window, AppState& state, AppRouter& router, int minutes,
              QObject* parent = nullptr);

    void firstFrameDrawn();

private:
    QCoro::Task<void> run();
    QCoro::Task<bool> oneRound(int round);
    // Each step answers false once the time is up or the probe is gone.
    QCoro::Task<bool> pause(int ms);
    QCoro::Task<bool> visit(const char* location);
    QCoro::Task<bool> searchTheLibrary(int round);
    QCoro::Task<bool> openBooks(int round);
    // The game's page with a game started at another difficulty each round; null when none
    // could be started.
    QCoro::Task<QObject*> startGame(const char* location, int round);
    QCoro::Task<bool> playMemory(int round);
    QCoro::Task<bool> playPuzzle(int round);
    QCoro::Task<bool> playHangman(int round);
    QCoro::Task<bool> changeLook(int round);
    // Waits until `done` holds, up to `ms`; false when the time is over or the probe is gone.
    QCoro::Task<bool> waitFor(std::function<bool()> done, int ms);
    QObject* pageController() const;
    bool timeIsUp() const;
    void sample();

    QPointer<QQuickWindow> window_;
    AppState& state_;
    AppRouter& router_;
    qint64 durationMs_;
    bool started_ = false;
    QElapsedTimer shown_;
    QTimer sampler_;
    int rounds_ = 0;
};

} // namespace vellumora
