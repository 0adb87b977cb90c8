/*
 * Plays a guessing game on a text dealt by the core, held as a row of positions that guesses
 * reveal. A deal runs from dealGame() through checkDeal() to applyDeal(), which sets up the fields
 * of the new game in one go, with no await in between. guessChar() and useHint() then work on
 * those fields, and the guess that decides the game goes through finish(), which stores the
 * outcome before recordGame() reads it. The list of played words outlives each game, and every
 * deal request carries it.
 */
#include "providers/games/hangman_provider.h"

#include "providers/games/game_core_rows.h"
#include "services/app_exception.h"
#include "services/bridge/ffi_service.h"
#include "services/preference_store.h"
#include "utils/async/detached.h"

#include <QPointer>
#include <QRegularExpression>

namespace vellumora {

namespace {

// The keys of the keyboards: a letter position is guessed with exactly one of them.
bool isKeyboardKey(const QString& text)
{
    // Compiled once, on the first call. Only lower case passes, so callers lower their text first;
    // an empty text or one of two characters fails.
    static const QRegularExpression key(QStringLiteral("^[a-z0-9]$"));
    return key.match(text).hasMatch();
}

} // namespace

HangmanProvider::HangmanProvider(FfiService& ffi, PreferenceStore& prefs, Deps deps,
                                 QObject* parent)
    : GameState(QStringLiteral("HangmanProvider"), std::move(deps), parent), ffi_(ffi),
      prefs_(prefs)
{
}

HangmanProvider::~HangmanProvider() = default;

HangmanPhase HangmanProvider::phase() const
{
    // Every stage is named and there is no default, so a compiler can warn when a stage is added.
    // Setup leaves the switch and takes the return below.
    switch (stage()) {
    case Stage::Setup:
        break;
    case Stage::Playing:
        return HangmanPhase::playing;
    case Stage::Complete:
        return HangmanPhase::complete;
    }
    return HangmanPhase::setup;
}

bool HangmanProvider::canTakeHint() const
{
    // A hint left is not enough, something must still be hidden: with two hints allowed and no
    // cover, the answer is false once the text is shown, although hintsUsed_ is only 1.
    return hintsUsed_ < maxHints_ && (!textHintRevealed_ || (coverUrl_ && !coverHintRevealed_));
}

// --- Difficulties and the drawing ---

QCoro::Task<QStringList> HangmanProvider::fetchDifficulties()
{
    // The core's task is handed on without an await here, so a failure reaches whoever awaits it.
    return ffi_.getHangmanDifficulties();
}

void HangmanProvider::readPreferences()
{
    // Any stored value other than "books", and a missing one, gives the classic drawing.
    const std::optional<QString> stored = prefs_.getString(QLatin1String(kVisualModeKey));
    visualMode_ = stored && *stored == QLatin1String("books") ? HangmanVisualMode::books
                                                              : HangmanVisualMode::classic;
}

QCoro::Task<void> HangmanProvider::setVisualMode(HangmanVisualMode mode)
{
    visualMode_ = mode;
    try {
        prefs_.setString(QLatin1String(kVisualModeKey), mode == HangmanVisualMode::books
                                                            ? QStringLiteral("books")
                                                            : QStringLiteral("classic"));
    } catch (...) {
        // A failed write costs only the memory of the choice: the mode set above stays in force
        // for this run, and listeners are still told.
        log(QStringLiteral("setVisualMode error: "), std::current_exception());
    }
    notify();
    co_return;
}

// --- Dealing ---

void HangmanProvider::checkDeal(const protocol::CoreHangmanSetup& setup)
{
    // guessChar() compares the errors with this limit after every guess, so a limit of 0 would
    // lose the game even on a right guess that leaves letters hidden.
    if (setup.maxErrors < 1)
        throw AppException(QStringLiteral("The word dealt allows no wrong guess"));
    bool anyLetter = false;
    for (std::size_t i = 0; i < setup.chars.size(); ++i) {
        const protocol::CoreHangmanChar& c = setup.chars[i];
        if (c.isLetter) {
            anyLetter = true;
            if (!isKeyboardKey(QString::fromStdString(c.normalized).toLower()))
                throw AppException(
                    QStringLiteral("Position %1 of the word dealt has no key to guess it")
                        .arg(i + 1));
        } else if (!c.revealed) {
            // guessChar() opens letter positions only, so a hidden position of another kind would
            // keep the word incomplete for good.
            throw AppException(
                QStringLiteral("Position %1 of the word dealt can never be revealed").arg(i + 1));
        }
    }
    // Here every position is already revealed, or there is none, so the first guess, whatever it
    // is, would win.
    if (!anyLetter)
        throw AppException(QStringLiteral("The word dealt has no letter to guess"));
}

QCoro::Task<bool> HangmanProvider::dealGame(QString difficulty, Ticket ticket)
{
    // The object may be destroyed while the core answers. The pointer then turns null, and no
    // member may be touched after the await before it is tested.
    QPointer<HangmanProvider> self(this);
    QCoro::Task<protocol::CoreHangmanSetup> dealing = ffi_.setupHangman(difficulty, playedWordIds_);
    const protocol::CoreHangmanSetup setup = co_await std::move(dealing);
    if (!self)
        co_return false;
    // Dealt is played: the word stays out of later deals even when this game never starts.
    playedWordIds_.append(setup.wordId);
    // Checked before the ticket, so an unplayable deal throws even when it comes too late. A good
    // but late deal leaves the fields of the newer game alone.
    checkDeal(setup);
    if (!isCurrent(ticket))
        co_return false;
    applyDeal(setup, difficulty);
    co_return true;
}

void HangmanProvider::applyDeal(const protocol::CoreHangmanSetup& setup, const QString& difficulty)
{
    wordId_ = setup.wordId;
    dealtDifficulty_ = difficulty;
    answer_ = QString::fromStdString(setup.answer);
    hint_ = QString::fromStdString(setup.hint);
    // Emptied first, because a deal without a cover would otherwise keep that of the previous game
    // and offer it as a hint.
    coverUrl_.reset();
    if (setup.coverUrl)
        coverUrl_ = QString::fromStdString(*setup.coverUrl);
    maxErrors_ = setup.maxErrors;
    maxHints_ = setup.maxHints;
    chars_.clear();
    chars_.reserve(static_cast<qsizetype>(setup.chars.size()));
    for (const auto& record : setup.chars) {
        HangmanChar c = HangmanChar::fromCore(record);
        // guessChar() lowers the guess and compares for equality, so an upper-case letter kept
        // here could not be matched.
        c.normalized = c.normalized.toLower();
        chars_.append(std::move(c));
    }
    hintsUsed_ = 0;
    errors_ = 0;
    guessedLetters_.clear();
    textHintRevealed_ = false;
    coverHintRevealed_ = false;
    isWon_ = false;
}

// Leaves the answer, hint, cover and limits of the last deal in place until applyDeal() overwrites
// them. playedWordIds_ stays too, so a return to setup does not bring old words back.
void HangmanProvider::clearGame()
{
    chars_.clear();
    guessedLetters_.clear();
    errors_ = 0;
    hintsUsed_ = 0;
    textHintRevealed_ = false;
    coverHintRevealed_ = false;
    isWon_ = false;
}

// --- Playing ---

void HangmanProvider::guessChar(const QString& character)
{
    if (phase() != HangmanPhase::playing)
        return;
    const QString guess = character.toLower();
    // A repeated guess costs nothing, right or wrong: the set takes each character before it is
    // looked up in the word.
    if (guessedLetters_.contains(guess))
        return;
    guessedLetters_.insert(guess);
    bool revealedAny = false;
    // One guess opens all its positions: in "level", "l" opens the first and the last. An error is
    // counted only when the whole pass opened none.
    for (HangmanChar& c : chars_) {
        if (c.isLetter && !c.revealed && c.normalized == guess) {
            c.revealed = true;
            revealedAny = true;
        }
    }
    if (!revealedAny)
        ++errors_;
    const bool allRevealed = std::all_of(chars_.cbegin(), chars_.cend(),
                                         [](const HangmanChar& c) { return c.revealed; });
    // Only the undecided game notifies here; a finished one does so through enterComplete(). With
    // a limit of 6, the sixth wrong character loses.
    if (allRevealed) {
        finish(true);
    } else if (errors_ >= maxErrors_) {
        finish(false);
    } else {
        notify();
    }
}

void HangmanProvider::useHint()
{
    if (phase() != HangmanPhase::playing || hintsUsed_ >= maxHints_)
        return;
    // One call reveals one thing and spends one hint. When the text is shown and no cover is left
    // to show, nothing is spent.
    if (!textHintRevealed_) {
        textHintRevealed_ = true;
        ++hintsUsed_;
    } else if (coverUrl_ && !coverHintRevealed_) {
        coverHintRevealed_ = true;
        ++hintsUsed_;
    }
    notify();
}

void HangmanProvider::finish(bool won)
{
    // Must be set before finishing starts, since recordGame() and lastGameLost() both read it. The
    // task is detached because guessChar() cannot await it.
    isWon_ = won;
    runDetached(finishGame());
}

QCoro::Task<HangmanGameScore> HangmanProvider::recordGame()
{
    // Sends the difficulty of the deal, not the selected one, which may have been changed during
    // the game. After the await only the core's record is used, no field of this object.
    QCoro::Task<protocol::CoreHangmanScore> recording = ffi_.finishHangman(
        wordId_, dealtDifficulty_, errors_, hintsUsed_, isWon_, elapsedSeconds());
    const protocol::CoreHangmanScore record = co_await std::move(recording);
    co_return HangmanGameScore::fromCore(record, true);
}

// --- Scores ---

QCoro::Task<QList<HangmanGameScore>> HangmanProvider::fetchTopScores()
{
    QCoro::Task<std::vector<protocol::CoreHangmanScore>> loading = ffi_.getHangmanTopScores();
    const std::vector<protocol::CoreHangmanScore> records = co_await std::move(loading);
    co_return gameTopScores<HangmanGameScore>(records);
}

QCoro::Task<QList<GameLeaderboardEntry>> HangmanProvider::fetchCachedBoard()
{
    // Reads the board the core already holds. The rows are moved into the conversion, which is
    // awaited in turn, and no member is used after the first await.
    QCoro::Task<std::vector<protocol::CoreHangmanLeaderboardEntry>> loading =
        ffi_.getHangmanLeaderboard();
    std::vector<protocol::CoreHangmanLeaderboardEntry> records = co_await std::move(loading);
    QCoro::Task<QList<GameLeaderboardEntry>> converting = gameBoardConverted(std::move(records));
    co_return co_await std::move(converting);
}

QCoro::Task<QList<GameLeaderboardEntry>> HangmanProvider::fetchRebuiltBoard()
{
    // Same path as the cached board, but the core is asked to rebuild it first.
    QCoro::Task<std::vector<protocol::CoreHangmanLeaderboardEntry>> rebuilding =
        ffi_.refreshHangmanLeaderboard();
    std::vector<protocol::CoreHangmanLeaderboardEntry> records = co_await std::move(rebuilding);
    QCoro::Task<QList<GameLeaderboardEntry>> converting = gameBoardConverted(std::move(records));
    co_return co_await std::move(converting);
}

QCoro::Task<void> HangmanProvider::resetCoreScores()
{
    // Not a coroutine: the core's own task is returned, so its failure is rethrown where
    // resetScores() awaits it.
    return ffi_.resetHangmanScoresOrThrow();
}

} // namespace vellumora
