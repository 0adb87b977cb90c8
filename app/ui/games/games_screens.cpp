#include "ui/games/games_screens.h"

#include "platform/timer_scheduler.h"
#include "providers/games/hangman_provider.h"
#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/frame/app_router.h"
#include "ui/frame/app_state.h"
#include "ui/games/games_hub_controller.h"
#include "ui/games/hangman_controller.h"
#include "ui/games/leaderboard_sheet_controller.h"

namespace vellumora {

namespace {

QUrl gamesView(const char* fileName)
{
    return QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/games/") + QLatin1String(fileName));
}

std::function<QString(const QString&)> gamesTranslator(AppState& state)
{
    return [settings = &state.settings()](const QString& key) {
        return TranslationService::translate(settings->locale(), key);
    };
}

} // namespace

void registerGamesScreens(ScreenRegistry& screens, AppState& state,
                          const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    const std::unique_ptr<AppRouter>* r = &router;
    auto go = [r](const QString& location) {
        if (AppRouter* nav = r->get())
            nav->navigate(location);
    };
    screens.add(QStringLiteral("GamesHubScreen"), gamesView("GamesHubScreen.qml"),
                [s, r, go](const RoutePage::Contents&) -> QObject* {
                    return new GamesHubController(
                        s->settings(),
                        [r](const QString& screen) {
                            AppRouter* nav = r->get();
                            return nav && nav->hasScreen(screen);
                        },
                        go);
                });
    screens.add(QStringLiteral("HangmanScreen"), gamesView("HangmanScreen.qml"),
                [s, go](const RoutePage::Contents& contents) -> QObject* {
                    HangmanProvider* game = &s->hangman();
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
                    });
                });
}

QStringList gamesTranslationKeys()
{
    QStringList keys = LeaderboardSheetSpec::translationKeys(GameKind::hangman);
    for (const char* level : {"easy", "medium", "hard"}) {
        keys << QStringLiteral("hangman_difficulty_") + QLatin1String(level)
             << QStringLiteral("hangman_difficulty_%1_desc").arg(QLatin1String(level));
    }
    for (const GamesHubController::Card& card : GamesHubController::allCards())
        keys << QString::fromLatin1(card.titleKey) << QString::fromLatin1(card.subtitleKey);
    keys << QStringLiteral("filter_all") << QStringLiteral("reset_scores_error")
         << QStringLiteral("leaderboard_sync_timeout");
    return keys;
}

} // namespace vellumora
