/*
 * Connects the games screens to the rest of the program: it registers a QML address and a
 * controller factory per screen, resets a game from the drawer and lists translation keys built at
 * run time. A factory takes the game state from AppState, so a new controller shows the game as it
 * stands, and packs services and callbacks into the controller's Deps. The callbacks keep plain
 * pointers to the AppState and to the router's unique_ptr, so both have to outlive the registered
 * factories and the controllers.
 */
#include "ui/games/games_screens.h"

#include "platform/timer_scheduler.h"
#include "providers/games/hangman_provider.h"
#include "providers/games/memory_game_provider.h"
#include "providers/games/sliding_puzzle_provider.h"
#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/state/app_state.h"
#include "ui/games/games_hub/games_hub_controller.h"
#include "ui/games/hangman/hangman_controller.h"
#include "ui/games/leaderboard/leaderboard_sheet_controller.h"
#include "ui/games/memory/memory_game_controller.h"
#include "ui/games/puzzle/sliding_puzzle_controller.h"
#include "utils/async/detached.h"

namespace vellumora {

namespace {

// `fileName` is the path below ui/games, folder included: "memory/MemoryGameScreen.qml" gives
// "qrc:/Vellumora/Ui/ui/games/memory/MemoryGameScreen.qml".
QUrl gamesView(const char* fileName)
{
    return QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/games/") + QLatin1String(fileName));
}

std::function<QString(const QString&)> gamesTranslator(AppState& state)
{
    // Captures the settings and not the locale, so each call translates into the language set at
    // that moment. The settings must outlive the returned function.
    return [settings = &state.settings()](const QString& key) {
        return TranslationService::translate(settings->locale(), key);
    };
}

GameScreenController::Plural gamesPlural(AppState& state)
{
    return [settings = &state.settings()](const QString& key, qint64 count,
                                          const TranslationParams& params) {
        return TranslationService::plural(settings->locale(), key, count, params);
    };
}

// Shared by memory and the sliding puzzle; hangman fills a Deps type of its own. `go` is taken by
// value and moved on, so each controller has its own copy.
GameScreenController::Deps gameScreenDeps(AppState& state, const RoutePage::Contents& contents,
                                          std::function<void(const QString&)> go,
                                          GameStateBase& game, GameKind kind)
{
    // The lambda below runs long after this call has returned, so it copies pointers; the state
    // and the game themselves have to live as long as it does.
    AppState* s = &state;
    GameStateBase* g = &game;
    return {.celebrations = state.celebrations(),
            .navigator = contents.inShell ? CelebrationService::Navigator::Shell
                                          : CelebrationService::Navigator::Page,
            .timers = TimerScheduler::system(),
            .translate = gamesTranslator(state),
            .go = std::move(go),
            .openLeaderboard =
                [s, g, kind] {
                    // The sheets and snack bars are fetched when the sheet opens, not when the
                    // screen is built.
                    LeaderboardSheetController::show(s->sheets(), *g, kind, s->snackBars(),
                                                     gamesTranslator(*s));
                },
            .plural = gamesPlural(state)};
}

} // namespace

void resetGameFromDrawer(AppState& state, const QString& route)
{
    resetGameFromDrawer(route, state.memoryGame(), state.slidingPuzzle());
}

void resetGameFromDrawer(const QString& route, MemoryGameProvider& memory,
                         SlidingPuzzleProvider& puzzle)
{
    // The comparison is exact: any other route, hangman's included, falls through and changes
    // nothing.
    if (route == QLatin1String("/memory-game")) {
        // Leaving here skips the reload as well as the reset, so a tap during setup costs no new
        // load.
        if (memory.phase() == MemoryPhase::setup)
            return;
        // The reset runs first, so the difficulties load into a game already in setup.
        memory.resetToSetup();
        runDetached(memory.loadDifficulties());
    } else if (route == QLatin1String("/sliding-puzzle")) {
        if (puzzle.phase() != PuzzlePhase::setup)
            puzzle.resetToSetup();
    }
}

void registerGamesScreens(ScreenRegistry& screens, AppState& state,
                          const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    // The address of the unique_ptr is kept, not the router: the pointer is read at each call, so
    // the screens can be registered before a router exists and follow a replacement.
    const std::unique_ptr<AppRouter>* r = &router;
    // Without a router a navigation request is dropped. The factories copy this lambda, which
    // holds no more than one pointer.
    auto go = [r](const QString& location) {
        if (AppRouter* nav = r->get())
            nav->navigate(location);
    };
    screens.add(QStringLiteral("GamesHubScreen"), gamesView("games_hub/GamesHubScreen.qml"),
                [s, r, go](const RoutePage::Contents&) -> QObject* {
                    return new GamesHubController(
                        s->settings(),
                        [r](const QString& screen) {
                            // Asked at call time too; with no router the answer is false, as for a
                            // screen that isn't registered.
                            AppRouter* nav = r->get();
                            return nav && nav->hasScreen(screen);
                        },
                        go);
                });
    screens.add(QStringLiteral("HangmanScreen"), gamesView("hangman/HangmanScreen.qml"),
                [s, go](const RoutePage::Contents& contents) -> QObject* {
                    // A pointer to the provider, so that the leaderboard lambda can copy it. The
                    // game belongs to the AppState and stays when the controller is deleted.
                    HangmanProvider* game = &s->hangman();
                    // No parent is passed, so whoever receives the pointer from the factory has to
                    // take ownership.
                    return new HangmanController(HangmanController::Deps{
                        .game = *game,
                        .celebrations = s->celebrations(),
                        .navigator = contents.inShell ? CelebrationService::Navigator::Shell
                                                      : CelebrationService::Navigator::Page,
                        .timers = TimerScheduler::system(),
                        .translate = gamesTranslator(*s),
                        .go = go,
                        .openLeaderboard =
                            [s, game] {
                                LeaderboardSheetController::show(s->sheets(), *game,
                                                                 GameKind::hangman, s->snackBars(),
                                                                 gamesTranslator(*s));
                            },
                        .country = s->settings().country(),
                    });
                });
    screens.add(QStringLiteral("MemoryGameScreen"), gamesView("memory/MemoryGameScreen.qml"),
                [s, go](const RoutePage::Contents& contents) -> QObject* {
                    MemoryGameProvider& game = s->memoryGame();
                    // `game` goes in twice: under its own type for the controller, and as
                    // GameStateBase for the leaderboard callback.
                    return new MemoryGameController(
                        game, gameScreenDeps(*s, contents, go, game, GameKind::memory));
                });
    screens.add(QStringLiteral("SlidingPuzzleScreen"), gamesView("puzzle/SlidingPuzzleScreen.qml"),
                [s, go](const RoutePage::Contents& contents) -> QObject* {
                    SlidingPuzzleProvider& game = s->slidingPuzzle();
                    return new SlidingPuzzleController(
                        game, gameScreenDeps(*s, contents, go, game, GameKind::puzzle));
                });
}

// A key that is put together from parts at run time has to be added here by hand when its table
// grows. Duplicates are not removed.
QStringList gamesTranslationKeys()
{
    QStringList keys = LeaderboardSheetTexts::translationKeys(GameKind::hangman) +
                       LeaderboardSheetTexts::translationKeys(GameKind::memory) +
                       LeaderboardSheetTexts::translationKeys(GameKind::puzzle);
    // The congratulations of a result, drawn or chosen by its score.
    for (int i = 0; i < 10; ++i)
        keys << QStringLiteral("memory_congrats_%1").arg(i);
    // The bounds are the number of texts per game: here puzzle_congrats_0 to puzzle_congrats_4,
    // above memory_congrats_0 to memory_congrats_9.
    for (int i = 0; i < 5; ++i)
        keys << QStringLiteral("puzzle_congrats_%1").arg(i);
    keys << QStringLiteral("memory_congrats_perfect") << QStringLiteral("memory_congrats_master")
         << QStringLiteral("memory_congrats_expert");
    // The same names HangmanController::difficulties() builds: "easy" gives
    // hangman_difficulty_easy and hangman_difficulty_easy_desc. A further level needs its entry
    // here too.
    for (const char* level : {"easy", "medium", "hard"}) {
        keys << QStringLiteral("hangman_difficulty_") + QLatin1String(level)
             << QStringLiteral("hangman_difficulty_%1_desc").arg(QLatin1String(level));
    }
    // The cards supply their own keys, so a card added to the hub is covered without a change
    // here.
    for (const GamesHubController::Card& card : GamesHubController::allCards())
        keys << QString::fromLatin1(card.titleKey) << QString::fromLatin1(card.subtitleKey);
    keys << QStringLiteral("filter_all") << QStringLiteral("reset_scores_error")
         << QStringLiteral("leaderboard_sync_timeout");
    return keys;
}

} // namespace vellumora
