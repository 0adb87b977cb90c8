/*
 * Drives the application like a tireless user and logs its memory and object counts, to show
 * whether they grow over time. Once the library shows its books, rounds of searching, opening
 * books, visiting pages, playing games and changing theme and language follow until the time is
 * up, while a timer logs samples in between. Each step is a coroutine that answers whether to go
 * on, and the round number varies what it does. Since the probe can be destroyed while a step
 * sleeps, steps watch it through a QPointer across their waits.
 */
#include "ui/frame/startup/soak_probe.h"

#include "providers/theme_provider.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/routing/scene_trimmer.h"
#include "ui/frame/startup/library_open_probe.h"
#include "ui/frame/state/app_state.h"
#include "utils/async/detached.h"
#include "utils/locale/language_tags.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vellumora {

namespace {

using std::chrono::milliseconds;

// How long each page is looked at before the next step, and how long a step may wait for what
// it needs (a game's difficulties, a page's controller).
constexpr int kDwellMs = 1500;
constexpr int kStepGiveUpMs = 15'000;
// Conditions are polled, so a wait can notice success or its own time limit up to about this much
// late.
constexpr int kPollMs = 50;
// A first start gives the library this long to show.
constexpr int kLibraryGiveUpMs = 180'000;

// The main pages, in the order a round goes through them.
constexpr const char* kMainPages[] = {
    "/shelves",   "/collections", "/dashboard", "/statistics",      "/network",
    "/directory", "/requests",    "/profile",   "/settings",        "/notifications",
    "/games",     "/help",        "/feedback",  "/search/external", "/network-search",
};
// changeLook() picks from these with a fixed modulus of 3, which has to change along with the
// number of entries.
constexpr const char* kThemes[] = {"default", "minimal", "dark"};

// The items below `item` (itself included), and the objects and item models they hold: the
// window's items are no QObject children of the window, so a walk of the objects alone misses
// them.
void countItems(const QQuickItem* item, SoakReading& r)
{
    ++r.items;
    for (const QObject* child : item->children()) {
        // Child items are reached through childItems() below; counting them here too would count
        // them twice.
        if (qobject_cast<const QQuickItem*>(child))
            continue;
        // findChildren() leaves out the object it is called on, hence the 1: a child with two
        // descendants adds 3. The model count below adds the child itself for the same reason.
        r.objects += 1 + int(child->findChildren<QObject*>().size());
        r.models += int(qobject_cast<const QAbstractItemModel*>(child) != nullptr) +
                    int(child->findChildren<QAbstractItemModel*>().size());
    }
    for (const QQuickItem* child : item->childItems())
        countItems(child, r);
}

// A shell page counts itself and the pages nested in it, at any depth: a shell holding three plain
// pages gives 4.
int countPages(const PageStackModel* stack)
{
    int n = 0;
    for (int i = 0; i < stack->count(); ++i) {
        const RoutePage* page = stack->at(i);
        n += 1 + (page->isShell() ? countPages(page->pages()) : 0);
    }
    return n;
}

// Calls one of a controller's intents by name, as its view does.
void reportMissing(bool called, const QObject* target, const char* method)
{
    // A null target is passed over silently; only a target that lacks the method, or takes other
    // arguments, is logged. A renamed intent shows up here and not as a build error.
    if (!called && target)
        qDebug().noquote() << "Soak: no intent" << method << "on"
                           << target->metaObject()->className();
}
void callOn(QObject* target, const char* method)
{
    // The direct call runs the intent before returning, so the caller can look at its effect at
    // once.
    reportMissing(target && QMetaObject::invokeMethod(target, method, Qt::DirectConnection), target,
                  method);
}
void callOn(QObject* target, const char* method, const QString& text)
{
    // The argument type is part of the lookup, so the intent has to take a QString for this call
    // to find it.
    reportMissing(target && QMetaObject::invokeMethod(target, method, Qt::DirectConnection,
                                                      Q_ARG(QString, text)),
                  target, method);
}
void callOn(QObject* target, const char* method, int number)
{
    reportMissing(target && QMetaObject::invokeMethod(target, method, Qt::DirectConnection,
                                                      Q_ARG(int, number)),
                  target, method);
}

// No game gives an empty phase, which matches none of the phases compared with, so callers need no
// null check of their own.
QString phaseOf(const QObject* game)
{
    return game ? game->property("phase").toString() : QString();
}

} // namespace

SoakReading SoakReading::take(QQuickWindow* window, const AppRouter* router, const QObject* root)
{
    SoakReading r;
    r.rssKib = LibraryOpenProbe::statusKib("VmRSS:");
    r.anonymousKib = LibraryOpenProbe::statusKib("RssAnon:");
#if defined(__GLIBC__)
    const struct mallinfo2 heap = mallinfo2();
    // Memory the allocator maps separately for large blocks is not part of uordblks, so both are
    // added. Without glibc the heap figures are left as they were initialised.
    r.heapInUseKib = qint64((heap.uordblks + heap.hblkhd) / 1024);
    r.heapFreeKib = qint64(heap.fordblks / 1024);
#endif
    if (window)
        countItems(window->contentItem(), r);
    // Each item is an object too, but countItems() counted only the objects that are not items.
    r.objects += r.items;
    // The pages' controllers and their models belong to the router.
    for (const QObject* tree : {static_cast<const QObject*>(router), root}) {
        // Either tree may be missing. Only descendants are counted, not the router or the root
        // itself.
        if (tree) {
            r.objects += int(tree->findChildren<QObject*>().size());
            r.models += int(tree->findChildren<QAbstractItemModel*>().size());
        }
    }
    if (router)
        r.pages = countPages(router->rootPages());
    return r;
}

QString SoakReading::describe() const
{
    return QStringLiteral("RSS %1 KiB, anonymous %2 KiB, heap in use %3 KiB, heap free %4 KiB, "
                          "items %5, objects %6, pages %7, models %8")
        .arg(rssKib)
        .arg(anonymousKib)
        .arg(heapInUseKib)
        .arg(heapFreeKib)
        .arg(items)
        .arg(objects)
        .arg(pages)
        .arg(models);
}

// The minutes are widened before multiplying, as an int product would overflow from 35,792 minutes
// on. The timer is only prepared here; run() starts it once the library shows.
SoakProbe::SoakProbe(QQuickWindow& window, AppState& state, AppRouter& router, int minutes,
                     QObject* parent)
    : QObject(parent), window_(&window), state_(state), router_(router),
      durationMs_(qint64(minutes) * 60'000)
{
    sampler_.setInterval(kSampleMs);
    connect(&sampler_, &QTimer::timeout, this, &SoakProbe::sample);
}

void SoakProbe::firstFrameDrawn()
{
    if (started_)
        return;
    started_ = true;
    // The run is not awaited by anyone; it reports through the log and ends the application by
    // itself.
    runDetached(run());
}

bool SoakProbe::timeIsUp() const
{
    // The clock is invalid until the library has shown, so the wait for it does not use up the
    // time. A duration of zero is over as soon as the clock starts.
    return shown_.isValid() && shown_.elapsed() >= durationMs_;
}

// Null when there is no current page. The controller belongs to a page that can go away, so
// callers that keep it across a wait hold it in a QPointer.
QObject* SoakProbe::pageController() const
{
    const RoutePage* page = router_.currentPage();
    return page ? page->controller() : nullptr;
}

// Answers false both when the time runs out and when the probe is gone, so a caller that goes on
// using the probe has to tell the two apart.
QCoro::Task<bool> SoakProbe::waitFor(std::function<bool()> done, int ms)
{
    QPointer self(this);
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds returns without
    // sleeping, and one that came true during the last sleep still counts.
    while (!done()) {
        if (clock.elapsed() >= ms)
            co_return false;
        co_await QCoro::sleepFor(milliseconds(kPollMs));
        // The coroutine can outlive the probe, and the condition may use it too, so neither is
        // touched once the pointer is null.
        if (!self)
            co_return false;
    }
    co_return true;
}

void SoakProbe::sample()
{
    qDebug().noquote() << QStringLiteral("Soak sample at %1 s after %2 rounds: %3")
                              .arg(shown_.elapsed() / 1000)
                              .arg(rounds_)
                              .arg(SoakReading::take(window_, &router_, parent()).describe());
}

QCoro::Task<void> SoakProbe::run()
{
    QPointer self(this);
    // Named tasks throughout: g++ 12 destroys the temporaries of an awaited call twice.
    QCoro::Task<bool> showing = waitFor(
        [this] {
            // The grid, or the collection groups once that module is on.
            const QObject* page = pageController();
            // No page or no list yet is simply not ready, and the polling goes on.
            const QObject* list = page ? page->property("booksList").value<QObject*>() : nullptr;
            return list && list->property("shownCount").toInt() > 0 &&
                   !list->property("isLoading").toBool() &&
                   !list->property("isLoadingGroups").toBool();
        },
        kLibraryGiveUpMs);
    const bool shown = co_await std::move(showing);
    // Checked before the result, since false may also mean that the probe is gone; only a real
    // timeout may exit with an error.
    if (!self)
        co_return;
    if (!shown) {
        qDebug().noquote() << "Soak: the library did not show its books";
        QCoreApplication::exit(1);
        co_return;
    }
    // Starts the clock that timeIsUp() and the log lines use, so it must run before the first
    // sample, which serves as the baseline.
    shown_.start();
    sample();
    sampler_.start();
    // With zero minutes no round is run: the first sample and the closing line are logged and the
    // exit code is 0.
    if (durationMs_ > 0) {
        // The collections module is off on a new profile; a person who keeps collections has
        // it on.
        QCoro::Task<void> collections = state_.settings().setCollectionsEnabled(true);
        co_await std::move(collections);
        // The pointer is tested first, because timeIsUp() reads members.
        while (self && !timeIsUp()) {
            const bool roundDone = co_await oneRound(rounds_);
            if (!roundDone)
                break;
            // Only complete rounds are counted; one cut short by the time limit is left out of the
            // total.
            ++rounds_;
        }
        if (!self)
            co_return;
    }
    sampler_.stop();
    // A round that stopped for another reason before the time was up makes the exit code 1.
    const bool finished = durationMs_ == 0 || timeIsUp();
    qDebug().noquote() << QStringLiteral("Soak: ended after %1 rounds, %2 s: %3")
                              .arg(rounds_)
                              .arg(shown_.elapsed() / 1000)
                              .arg(SoakReading::take(window_, &router_, parent()).describe());
    QCoreApplication::exit(finished ? 0 : 1);
}

QCoro::Task<bool> SoakProbe::oneRound(int round)
{
    // Each step answers false when the probe should stop (its time is up, or it is gone).
    const bool searched = co_await searchTheLibrary(round);
    if (!searched)
        co_return false;
    const bool opened = co_await openBooks(round);
    if (!opened)
        co_return false;
    // Fifteen pages at 1.5 seconds each take at least 22.5 seconds.
    for (const char* page : kMainPages) {
        const bool visited = co_await visit(page);
        if (!visited)
            co_return false;
    }
    // A game that cannot be started does not end the round. The game steps answer false only when
    // a pause says stop or the time is up.
    const bool memory = co_await playMemory(round);
    if (!memory)
        co_return false;
    const bool puzzle = co_await playPuzzle(round);
    if (!puzzle)
        co_return false;
    const bool hangman = co_await playHangman(round);
    if (!hangman)
        co_return false;
    const bool looked = co_await changeLook(round);
    if (!looked)
        co_return false;
    // Every round ends on the settings page (shown anew: a new language may have reset the
    // pages), left alone past the window's quiet time: a reading taken at the same place each
    // round, once the window has handed back what it keeps.
    QPointer self(this);
    QCoro::Task<void> going = router_.go(QStringLiteral("/settings"));
    co_await std::move(going);
    if (!self)
        co_return false;
    const bool settled = co_await pause(int(SceneTrimmer::kQuietTime.count()) + 1000);
    if (!settled)
        co_return false;
    qDebug().noquote() << QStringLiteral("Soak round %1 settled at %2 s: %3")
                              .arg(round)
                              .arg(shown_.elapsed() / 1000)
                              .arg(SoakReading::take(window_, &router_, parent()).describe());
    co_return true;
}

QCoro::Task<bool> SoakProbe::pause(int ms)
{
    QPointer self(this);
    co_await QCoro::sleepFor(milliseconds(ms));
    // The time is checked after the full sleep, so a run can overshoot its duration by the pause
    // in progress. The pointer comes first because timeIsUp() needs a living probe.
    co_return self && !timeIsUp();
}

// Goes to the page and leaves it up for the dwell time, so a caller can ask for its controller
// afterwards.
QCoro::Task<bool> SoakProbe::visit(const char* location)
{
    QPointer self(this);
    QCoro::Task<void> going = router_.go(QString::fromLatin1(location));
    co_await std::move(going);
    if (!self)
        co_return false;
    co_return co_await pause(kDwellMs);
}

QCoro::Task<bool> SoakProbe::searchTheLibrary(int round)
{
    const bool shown = co_await visit("/books");
    if (!shown)
        co_return false;
    // The page may be gone after a pause; the calls below then do nothing.
    QPointer<QObject> library = pageController();
    callOn(library, "openSearch");
    // As typed: a word, then more of it, then another search.
    const QStringList typed = {QStringLiteral("Book"), QStringLiteral("Book %1").arg(round % 97),
                               QStringLiteral("Author %1").arg(round % 500)};
    // Round 100 types "Book", "Book 3" and "Author 100". The remainders keep the numbers below 97
    // and 500, so the searches repeat in a long run.
    for (const QString& text : typed) {
        callOn(library, "editSearch", text);
        const bool goOn = co_await pause(kDwellMs);
        if (!goOn)
            co_return false;
    }
    callOn(library, "closeSearch");
    co_return co_await pause(kDwellMs);
}

QCoro::Task<bool> SoakProbe::openBooks(int round)
{
    const bool shown = co_await visit("/books");
    if (!shown)
        co_return false;
    QObject* page = pageController();
    QPointer<QObject> list = page ? page->property("booksList").value<QObject*>() : nullptr;
    for (int i = 0; i < 3 && list; ++i) {
        // The location before the call is what tells that a book has opened: the wait ends when it
        // differs.
        const QString before = router_.location();
        // Round 1 opens positions 37, 48 and 59. In round 5 the third is 207, which wraps to 7, so
        // the positions stay within 0 to 199.
        callOn(list, "openBook", (round * 37 + i * 11) % 200);
        QCoro::Task<bool> opening =
            waitFor([this, before] { return router_.location() != before; }, kStepGiveUpMs);
        const bool bookShown = co_await std::move(opening);
        // A book that does not open ends this step but not the round, as long as there is time
        // left.
        if (!bookShown)
            break;
        const bool dwelt = co_await pause(kDwellMs);
        if (!dwelt)
            break;
        // Back to the list, so that the next book is opened from the same place.
        router_.pop();
        const bool goOn = co_await pause(kDwellMs / 2);
        if (!goOn)
            co_return false;
    }
    co_return !timeIsUp();
}

// Null covers a stop, a page that did not load and a game that did not begin; callers then look at
// the time to decide whether the round goes on.
QCoro::Task<QObject*> SoakProbe::startGame(const char* location, int round)
{
    const bool shown = co_await visit(location);
    if (!shown)
        co_return nullptr;
    QPointer<QObject> game = pageController();
    // Besides waiting for the page, this makes sure the list is not empty, since its size is the
    // divisor below.
    QCoro::Task<bool> loading =
        waitFor([game] { return game && !game->property("difficulties").toList().isEmpty(); },
                kStepGiveUpMs);
    const bool loaded = co_await std::move(loading);
    if (!loaded)
        co_return nullptr;
    // Each round another difficulty.
    const QVariantList levels = game->property("difficulties").toList();
    // With three levels, round 4 picks index 1. The level is chosen by its name, before the start.
    callOn(game, "selectDifficulty",
           levels.value(round % levels.size()).toMap().value("name").toString());
    callOn(game, "start");
    // Starting may take a while, so the game is handed out only once its phase says it is being
    // played.
    QCoro::Task<bool> dealing =
        waitFor([game] { return phaseOf(game) == QLatin1String("playing"); }, kStepGiveUpMs);
    const bool playing = co_await std::move(dealing);
    co_return playing ? game.data() : nullptr;
}

QCoro::Task<bool> SoakProbe::playMemory(int round)
{
    QPointer<QObject> game = co_await startGame("/memory-game", round);
    if (game) {
        // Turns the cards pair by pair, as one who remembers every card would.
        auto* cards = game->property("cards").value<QAbstractItemModel*>();
        QHash<QString, QList<int>> byCover;
        // Groups the row numbers by the text of the first user role: if rows 0 and 5 share a text,
        // its list is 0, 5. The rows serve as the positions to flip. Without a model the map stays
        // empty and no card is turned.
        for (int row = 0; cards && row < cards->rowCount(); ++row)
            byCover[cards->index(row, 0).data(Qt::UserRole + 1).toString()].append(row);
        // The constant view keeps the loop from detaching the hash. Pairs come in no particular
        // order.
        for (const QList<int>& pair : std::as_const(byCover)) {
            for (const int position : pair) {
                callOn(game, "flip", position);
                const bool flipped = co_await pause(150);
                if (!flipped)
                    co_return false;
            }
            // A longer pause after each pair than between its two cards, before the next pair is
            // begun.
            const bool goOn = co_await pause(600);
            if (!goOn)
                co_return false;
        }
        // Waits at most 5 seconds, and the result is not used: the game is left whether it was
        // completed or not.
        QCoro::Task<bool> ending = waitFor(
            [game] { return phaseOf(game) == QLatin1String("complete"); }, kStepGiveUpMs / 3);
        co_await std::move(ending);
        const bool goOn = co_await pause(kDwellMs);
        if (!goOn)
            co_return false;
        callOn(game, "back");
    }
    co_return !timeIsUp();
}

QCoro::Task<bool> SoakProbe::playPuzzle(int round)
{
    QPointer<QObject> game = co_await startGame("/sliding-puzzle", round);
    // A few dozen taps over the board; the tiles beside the gap move.
    for (int i = 0; i < 40 && phaseOf(game) == QLatin1String("playing"); ++i) {
        // At least 1, so the remainder below does not divide by zero when the size is missing.
        const int side = std::max(1, game->property("gridSize").toInt());
        // On a board of side 3 in round 2 the taps go to 2, 0, 7, 5 and so on. Steps of 7 reach
        // all nine cells in nine taps, and the round shifts the start.
        callOn(game, "tap", (i * 7 + round) % (side * side));
        const bool goOn = co_await pause(120);
        if (!goOn)
            co_return false;
    }
    callOn(game, "back");
    co_return !timeIsUp();
}

QCoro::Task<bool> SoakProbe::playHangman(int round)
{
    QPointer<QObject> game = co_await startGame("/hangman", round);
    if (game) {
        // The letters by how often they come, until the word is found or the man hangs.
        for (const QChar key : QStringLiteral("etaoinshrdlcumwfgypbvkjxqz0123456789")) {
            // Checked before each guess, so no key is sent to a game that is over. All 36 keys
            // would take about 5.4 seconds.
            if (phaseOf(game) != QLatin1String("playing"))
                break;
            callOn(game, "guess", QString(key));
            const bool guessed = co_await pause(150);
            if (!guessed)
                co_return false;
        }
        const bool goOn = co_await pause(kDwellMs);
        if (!goOn)
            co_return false;
        // This controller's intent has another name than the "back" of the other two games;
        // intents are looked up by text, so a wrong one would only be logged.
        callOn(game, "backToMenu");
    }
    co_return !timeIsUp();
}

QCoro::Task<bool> SoakProbe::changeLook(int round)
{
    QPointer self(this);
    // The settings page shows while the theme and the language change, as when a person picks
    // them there.
    const bool shown = co_await visit("/settings");
    if (!shown)
        co_return false;
    // Shifted by one, so round 0 already asks for the second entry, "minimal"; rounds 1 and 2
    // bring "dark" and "default".
    QCoro::Task<void> theming =
        state_.settings().setThemeStyle(QString::fromLatin1(kThemes[(round + 1) % 3]));
    co_await std::move(theming);
    if (!self)
        co_return false;
    const bool themed = co_await pause(kDwellMs);
    if (!themed)
        co_return false;
    const QStringList& languages = supportedUiLanguages();
    // Goes through the supported languages in the same way, starting from the second. With a list
    // of one the remainder is 0 and the language stays that one.
    QCoro::Task<void> translating = state_.settings().setLocale(
        parseLocaleTag(languages.value((round + 1) % languages.size())));
    co_await std::move(translating);
    if (!self)
        co_return false;
    co_return co_await pause(kDwellMs);
}

} // namespace vellumora
