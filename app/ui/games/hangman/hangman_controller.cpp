/*
 * Presents one hangman game to its view and turns the view's gestures into calls on that game. The
 * getters keep no copies: they read the provider each time, so a value is as fresh as the last
 * change signal. A change of the game passes through onGameChanged(), which updates the keyboard,
 * shows achievements where due and then tells the view; clock ticks take a separate signal. Loads
 * and starts run detached, so no intent waits for them. The provider is held by reference and must
 * outlive the controller.
 */
#include "ui/games/hangman/hangman_controller.h"

#include "providers/games/hangman_provider.h"
#include "ui/games/hangman/hangman_keyboard_model.h"
#include "utils/async/detached.h"

#include <QRegularExpression>
#include <QVariantMap>

namespace vellumora {

// The keyboard model is a child of the controller and is deleted with it.
HangmanController::HangmanController(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), keyboard_(new HangmanKeyboardModel(this))
{
    HangmanProvider& game = deps_.game;
    // A game that ended before this screen existed celebrated (or not) without it.
    achievementsShown_ = game.phase() == HangmanPhase::complete;
    // Filled before the signal is connected, because a game may already be in play and its next
    // change could be a while off.
    keyboard_->update(game.guessedLetters(), game.chars());
    connect(&game, &GameStateBase::changed, this, &HangmanController::onGameChanged);
    // Signal to signal: a tick refreshes the elapsed text alone, without a keyboard update or a
    // re-read of the other properties.
    connect(&game, &GameStateBase::elapsedChanged, this, &HangmanController::elapsedChanged);
    game.subscribeToLeaderboardPush();
}

HangmanController::~HangmanController()
{
    // The waiting callbacks hold `this`, so none may fire after destruction. Ids stay in the list
    // once their timer has run, so cancel() gets those as well.
    for (const TimerScheduler::Id id : pops_)
        deps_.timers.cancel(id);
}

// The returned pointers refer to string literals and so stay valid; nobody frees them.
HangmanController::DifficultyLook HangmanController::lookOf(const QString& difficulty)
{
    if (difficulty == QLatin1String("easy"))
        return {"#43A047", "sentiment_satisfied"};
    if (difficulty == QLatin1String("medium"))
        return {"#1E88E5", "sentiment_neutral"};
    if (difficulty == QLatin1String("hard"))
        return {"#E53935", "local_fire_department"};
    return {"#9E9E9E", "help_outline"};
}

// --- What the view shows ---

QString HangmanController::phase() const
{
    switch (deps_.game.phase()) {
    // Setup leaves the switch for the return at the end, which also gives a value outside the enum
    // an answer. With no default label, a compiler can warn about a phase added later.
    case HangmanPhase::setup:
        break;
    case HangmanPhase::playing:
        return QStringLiteral("playing");
    case HangmanPhase::complete:
        return QStringLiteral("complete");
    }
    return QStringLiteral("setup");
}

bool HangmanController::loading() const
{
    return deps_.game.isLoading();
}

QString HangmanController::error() const
{
    return deps_.game.error().value_or(QString());
}

bool HangmanController::notEnoughBooks() const
{
    // Tests the list alone, so a list that is empty during a load or after a failure also gives
    // true; loading() and error() tell those cases apart.
    return deps_.game.difficulties().isEmpty();
}

QVariantList HangmanController::difficulties() const
{
    QVariantList out;
    const std::optional<QString>& selected = deps_.game.selectedDifficulty();
    for (const QString& name : deps_.game.difficulties()) {
        const DifficultyLook look = lookOf(name);
        // For "easy" the title key is hangman_difficulty_easy and the description key
        // hangman_difficulty_easy_desc; gamesTranslationKeys() lists the same names.
        const QString key = QStringLiteral("hangman_difficulty_") + name;
        // `selected` compares an optional with the name: with nothing chosen it is empty, equals
        // no name, and no card is marked.
        out.append(QVariantMap{{QStringLiteral("name"), name},
                               {QStringLiteral("titleKey"), key},
                               {QStringLiteral("descriptionKey"), key + QStringLiteral("_desc")},
                               {QStringLiteral("color"), QString::fromLatin1(look.color)},
                               {QStringLiteral("icon"), QString::fromLatin1(look.icon)},
                               {QStringLiteral("selected"), selected == name}});
    }
    return out;
}

bool HangmanController::canStart() const
{
    return deps_.game.selectedDifficulty().has_value();
}

QString HangmanController::visualMode() const
{
    return deps_.game.visualMode() == HangmanVisualMode::books ? QStringLiteral("books")
                                                               : QStringLiteral("classic");
}

QString HangmanController::elapsedText() const
{
    return deps_.game.formattedTime();
}

int HangmanController::errors() const
{
    return deps_.game.errors();
}

int HangmanController::maxErrors() const
{
    return deps_.game.maxErrors();
}

bool HangmanController::hintButtonShown() const
{
    // Depends on the allowance, not on what is left, so the button stays in place after the last
    // hint; canTakeHint() tells whether it can be used.
    return deps_.game.maxHints() > 0;
}

bool HangmanController::canTakeHint() const
{
    return deps_.game.canTakeHint();
}

int HangmanController::hintsLeft() const
{
    // Never below zero: 3 allowed and 1 used gives 2, while more used than allowed gives 0.
    return std::max(0, deps_.game.maxHints() - deps_.game.hintsUsed());
}

bool HangmanController::textHintShown() const
{
    return deps_.game.textHintRevealed();
}

bool HangmanController::coverHintShown() const
{
    // Both parts are needed: a revealed cover hint for a book without a cover shows nothing.
    return deps_.game.coverHintRevealed() && deps_.game.coverUrl().has_value();
}

QString HangmanController::hint() const
{
    return deps_.game.hint();
}

QString HangmanController::coverUrl() const
{
    return deps_.game.coverUrl().value_or(QString());
}

QVariantList HangmanController::word() const
{
    QVariantList out;
    for (const HangmanChar& c : deps_.game.chars())
        out.append(QVariantMap{{QStringLiteral("display"), c.display},
                               {QStringLiteral("revealed"), c.revealed},
                               {QStringLiteral("letter"), c.isLetter}});
    return out;
}

bool HangmanController::won() const
{
    return deps_.game.isWon();
}

QString HangmanController::answer() const
{
    return deps_.game.answer();
}

bool HangmanController::hasRank() const
{
    return deps_.game.rank().has_value();
}

bool HangmanController::newBest() const
{
    return deps_.game.isNewBest();
}

QString HangmanController::rankText() const
{
    const std::optional<int>& rank = deps_.game.rank();
    return rank ? QStringLiteral("#%1").arg(*rank) : QString();
}

bool HangmanController::hasScore() const
{
    return deps_.game.hasLastScore();
}

QString HangmanController::scoreText() const
{
    // The score can arrive after the game has ended; until then this text and the three below are
    // empty, and hasScore() lets the view tell.
    const auto& score = deps_.game.lastScore();
    return score ? score->formattedScore() : QString();
}

QString HangmanController::timeText() const
{
    const auto& score = deps_.game.lastScore();
    return score ? score->formattedTime() : QString();
}

QString HangmanController::errorsText() const
{
    const auto& score = deps_.game.lastScore();
    // The errors come from the score but the limit from the game: 2 errors with a limit of 6 read
    // "2/6".
    return score ? QStringLiteral("%1/%2").arg(score->errors).arg(deps_.game.maxErrors())
                 : QString();
}

QString HangmanController::hintsText() const
{
    const auto& score = deps_.game.lastScore();
    return score ? QString::number(score->hintsUsed) : QString();
}

// --- Intents ---

void HangmanController::open()
{
    // Only a finished game is reset; one in play is left as it is, so returning to the screen
    // resumes it. The difficulties load in either case.
    if (deps_.game.phase() == HangmanPhase::complete)
        deps_.game.resetToSetup();
    runDetached(deps_.game.loadDifficulties());
}

void HangmanController::reloadDifficulties()
{
    runDetached(deps_.game.loadDifficulties());
}

void HangmanController::selectDifficulty(const QString& name)
{
    deps_.game.selectDifficulty(name);
}

void HangmanController::setVisualMode(const QString& mode)
{
    // Any text other than "books" selects the classic style.
    runDetached(deps_.game.setVisualMode(
        mode == QLatin1String("books") ? HangmanVisualMode::books : HangmanVisualMode::classic));
}

void HangmanController::start()
{
    // Without a chosen difficulty the call does nothing, whatever state the view's button is in.
    if (canStart())
        runDetached(deps_.game.startGame());
}

void HangmanController::guess(const QString& key)
{
    // Passed on unfiltered: the on-screen keys already carry lower-case characters. keyPressed()
    // does its own filtering for typed text.
    deps_.game.guessChar(key);
}

bool HangmanController::keyPressed(const QString& text, bool autoRepeat)
{
    static const QRegularExpression keyboardKey(QStringLiteral("^[a-z0-9]$"));
    // Keys that produce no text, such as Shift, arrive with an empty string and stop at the size
    // test.
    if (autoRepeat || deps_.game.phase() != HangmanPhase::playing || text.size() != 1)
        return false;
    const QString key = text.toLower();
    // Tested after lowering, so "A" is taken as "a", while "é" is refused and left for others to
    // handle.
    if (!keyboardKey.match(key).hasMatch())
        return false;
    deps_.game.guessChar(key);
    // Reports that the key was taken, not that the guess was new or right.
    return true;
}

void HangmanController::useHint()
{
    deps_.game.useHint();
}

void HangmanController::playAgain()
{
    runDetached(deps_.game.playAgain());
}

void HangmanController::backToMenu()
{
    deps_.game.resetToSetup();
    reloadDifficulties();
}

void HangmanController::back()
{
    if (deps_.game.phase() == HangmanPhase::setup) {
        // Calling an empty std::function throws, so optional callbacks are tested before use.
        if (deps_.go)
            deps_.go(QStringLiteral("/games"));
        return;
    }
    backToMenu();
}

bool HangmanController::requestBack()
{
    if (deps_.game.phase() == HangmanPhase::setup)
        return true;
    // The phase isn't setup here, so back() resets the game and doesn't navigate; false then keeps
    // the page open.
    back();
    return false;
}

void HangmanController::showLeaderboard()
{
    // Both loads start before the sheet opens, and the sheet doesn't wait for either.
    runDetached(deps_.game.loadTopScores());
    runDetached(deps_.game.loadNetworkLeaderboard());
    if (deps_.openLeaderboard)
        deps_.openLeaderboard();
}

void HangmanController::scanBook()
{
    if (deps_.go)
        deps_.go(QStringLiteral("/scan"));
}

void HangmanController::addBook()
{
    if (deps_.go)
        deps_.go(QStringLiteral("/books/add"));
}

// --- Following the game ---

void HangmanController::onGameChanged()
{
    HangmanProvider& game = deps_.game;
    keyboard_->update(game.guessedLetters(), game.chars());
    if (game.phase() != HangmanPhase::complete) {
        // Rearms the flag as soon as a change finds the game out of its result, so the next result
        // can show its own achievements.
        achievementsShown_ = false;
    } else if (!achievementsShown_) {
        // The score, and with it the achievements, comes a moment after the game ended.
        const QStringList ids = game.lastAchievements();
        // An empty list leaves the flag unset, so the next change during the same result looks
        // again.
        if (!ids.isEmpty()) {
            // Set before the first pop, so that later changes of the same result don't show the
            // list again.
            achievementsShown_ = true;
            for (int i = 0; i < ids.size(); ++i) {
                if (i == 0) {
                    popAchievement(ids[i]);
                    continue;
                }
                // The first achievement pops at once, the others by timer: three ids appear after
                // 0, 500 and 1000 ms. The id is copied into the callback because `ids` is gone by
                // then.
                pops_.push_back(
                    deps_.timers.start(std::chrono::milliseconds(i * kAchievementSpacingMs),
                                       [this, id = ids[i]] { popAchievement(id); }));
            }
        }
    }
    // Sent last, so a view that reacts to it finds the keyboard already up to date.
    emit changed();
}

void HangmanController::popAchievement(const QString& id)
{
    // The achievement's own key: its name in the interface language.
    const QString key = QStringLiteral("achievement_") + id;
    // Without a translator the key itself is shown.
    deps_.celebrations.showAchievementPop(deps_.navigator,
                                          deps_.translate ? deps_.translate(key) : key);
}

} // namespace vellumora
