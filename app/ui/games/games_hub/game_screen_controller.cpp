/*
 * Presents a game's state to its screen as properties and turns the screen's actions into calls on
 * the game. The game is held by reference and must outlive the controller. Actions that load or
 * deal run detached, and the view learns of their outcome when the game signals a change. That
 * signal passes through onGameChanged, which handles achievements, then the subclass hook, then
 * the view. Subclasses supply the phase, the card looks and the title prefix.
 */
#include "ui/games/games_hub/game_screen_controller.h"

#include "providers/games/game_state_base.h"
#include "utils/async/detached.h"

namespace vellumora {

GameScreenController::GameScreenController(GameStateBase& game, Deps deps, QObject* parent)
    : QObject(parent), game_(game), deps_(std::move(deps))
{
    // A game that ended before this screen existed celebrated (or not) without it.
    achievementsShown_ = game_.stage() == GameStateBase::Stage::Complete;
    connect(&game_, &GameStateBase::changed, this, &GameScreenController::onGameChanged);
    // Clock ticks go straight to the view and skip onGameChanged, so a tick re-reads only the
    // elapsed text.
    connect(&game_, &GameStateBase::elapsedChanged, this, &GameScreenController::elapsedChanged);
    game_.subscribeToLeaderboardPush();
}

GameScreenController::~GameScreenController()
{
    // Pending pops capture `this` and would run on a destroyed controller. Ids are not removed
    // when their timer fires, so cancel also receives ones that have already run.
    for (const TimerScheduler::Id id : pops_)
        deps_.timers.cancel(id);
}

bool GameScreenController::loading() const
{
    return game_.isLoading();
}

QString GameScreenController::error() const
{
    return game_.error().value_or(QString());
}

bool GameScreenController::notEnoughBooks() const
{
    return game_.difficulties().isEmpty();
}

QVariantList GameScreenController::difficulties() const
{
    QVariantList out;
    // An unset choice equals no name, so no card is then marked as selected.
    const std::optional<QString>& selected = game_.selectedDifficulty();
    for (const QString& name : game_.difficulties()) {
        const DifficultyLook look = lookOf(name);
        out.append(QVariantMap{{QStringLiteral("name"), name},
                               {QStringLiteral("titleKey"), difficultyPrefix() + name},
                               {QStringLiteral("subtitle"), subtitleOf(look)},
                               {QStringLiteral("color"), QString::fromLatin1(look.color)},
                               {QStringLiteral("lightColor"), QString::fromLatin1(look.lightColor)},
                               {QStringLiteral("icon"), QString::fromLatin1(look.icon)},
                               {QStringLiteral("selected"), selected == name}});
    }
    return out;
}

bool GameScreenController::canStart() const
{
    return game_.selectedDifficulty().has_value();
}

QString GameScreenController::elapsedText() const
{
    return game_.formattedTime();
}

bool GameScreenController::hasScore() const
{
    return game_.hasLastScore();
}

bool GameScreenController::hasRank() const
{
    return game_.rank().has_value();
}

bool GameScreenController::newBest() const
{
    return game_.isNewBest();
}

int GameScreenController::rank() const
{
    // 0 stands for no rank; hasRank() tells the two apart.
    return game_.rank().value_or(0);
}

QString GameScreenController::translate(const QString& key) const
{
    // Without a translator the key itself is shown.
    return deps_.translate ? deps_.translate(key) : key;
}

QString GameScreenController::subtitleOf(const DifficultyLook& look) const
{
    // A look without a count text gets an empty subtitle. Otherwise a board of 4 columns and 3
    // rows fills "grid" with "4×3".
    if (!look.countKey)
        return {};
    const QString key = QString::fromLatin1(look.countKey);
    const TranslationParams params{
        {QStringLiteral("grid"),
         QString::number(look.columns) + QChar(0x00D7) + QString::number(look.rows)}};
    return deps_.plural ? deps_.plural(key, look.count, params) : key;
}

void GameScreenController::open()
{
    // Only a finished game is reset; one still in progress is kept when its screen reopens.
    if (game_.stage() == GameStateBase::Stage::Complete)
        game_.resetToSetup();
    runDetached(game_.loadDifficulties());
}

void GameScreenController::selectDifficulty(const QString& name)
{
    game_.selectDifficulty(name);
}

void GameScreenController::start()
{
    // Ignores a press without a chosen difficulty, or a second one while the game is still
    // loading.
    if (canStart() && !game_.isLoading())
        runDetached(game_.startGame());
}

void GameScreenController::playAgain()
{
    runDetached(game_.playAgain());
}

void GameScreenController::changeDifficulty()
{
    game_.resetToSetup();
    runDetached(game_.loadDifficulties());
}

void GameScreenController::retry()
{
    runDetached(game_.loadDifficulties());
}

void GameScreenController::back()
{
    if (game_.stage() == GameStateBase::Stage::Setup) {
        if (deps_.go)
            deps_.go(QStringLiteral("/games"));
        return;
    }
    changeDifficulty();
}

bool GameScreenController::requestBack()
{
    // True lets the platform leave the page. False means the request was used up by going back to
    // setup, so a second one is needed to leave.
    if (game_.stage() == GameStateBase::Stage::Setup)
        return true;
    back();
    return false;
}

void GameScreenController::showLeaderboard()
{
    // Neither load is awaited: the sheet opens at once, and the scores may arrive while it is
    // showing.
    runDetached(game_.loadTopScores());
    runDetached(game_.loadNetworkLeaderboard());
    if (deps_.openLeaderboard)
        deps_.openLeaderboard();
}

void GameScreenController::onGameChanged()
{
    // Leaving the finished stage re-arms the flag, so the next finished game can show its own
    // achievements.
    if (game_.stage() != GameStateBase::Stage::Complete) {
        achievementsShown_ = false;
    } else if (!achievementsShown_) {
        // The score, and with it the achievements, comes a moment after the game ended.
        const QStringList ids = game_.lastAchievements();
        // An empty list leaves the flag down, so a later change of the same finished game tries
        // again. Once set, further changes do not repeat the pops.
        if (!ids.isEmpty()) {
            achievementsShown_ = true;
            popAchievement(ids[0]);
            // The first id has popped at once; with three ids the others follow after 500 and 1000
            // ms. Each callback copies its id because `ids` is gone by then.
            for (int i = 1; i < ids.size(); ++i)
                pops_.push_back(
                    deps_.timers.start(std::chrono::milliseconds(i * kAchievementSpacingMs),
                                       [this, id = ids[i]] { popAchievement(id); }));
        }
    }
    // The subclass updates itself first, so the view reads settled values when `changed` arrives.
    gameChanged();
    emit changed();
}

void GameScreenController::popAchievement(const QString& id)
{
    // The achievement's own key: its name in the interface language.
    const QString key = QStringLiteral("achievement_") + id;
    deps_.celebrations.showAchievementPop(deps_.navigator, translate(key));
}

} // namespace vellumora
