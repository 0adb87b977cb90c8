#pragma once

#include "models/games/hangman_game.h"
#include "providers/games/game_state.h"

#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

namespace vellumora {

class FfiService;
class PreferenceStore;

// The hangman game: the player guesses, letter by letter, a text that the core draws from the
// library's own books. The core deals the word (with how many wrong guesses lose and how many
// hints there are) and scores the result; this object holds the word as positions, applies the
// guesses and hints, keeps the clock and decides win and loss.
//
// A deal is checked here before it is played: every letter position must be one key of the
// keyboard (a–z, 0–9), every other position must arrive revealed, there must be a letter to guess
// and at least one wrong guess allowed. A deal that is not so fails the start with its text, so
// no game starts that cannot be won.
class HangmanProvider : public GameState<HangmanGameScore>
{
public:
    static constexpr const char* kVisualModeKey = "hangmanVisualMode";

    HangmanProvider(FfiService& ffi, PreferenceStore& prefs, Deps deps, QObject* parent = nullptr);
    ~HangmanProvider() override;

    HangmanPhase phase() const;
    HangmanVisualMode visualMode() const { return visualMode_; }
    // Every word dealt in this run, in dealing order; the core leaves them out of later deals.
    const QList<std::int64_t>& playedWordIds() const { return playedWordIds_; }
    const QString& answer() const { return answer_; }
    const QString& hint() const { return hint_; }
    const std::optional<QString>& coverUrl() const { return coverUrl_; }
    const QList<HangmanChar>& chars() const { return chars_; }
    std::int64_t wordId() const { return wordId_; }
    // Lower-case characters tried in this game.
    const QSet<QString>& guessedLetters() const { return guessedLetters_; }
    int errors() const { return errors_; }
    int maxErrors() const { return maxErrors_; }
    int hintsUsed() const { return hintsUsed_; }
    int maxHints() const { return maxHints_; }
    bool textHintRevealed() const { return textHintRevealed_; }
    bool coverHintRevealed() const { return coverHintRevealed_; }
    bool isWon() const { return isWon_; }
    // Whether useHint() would reveal something: hints left, and the text or (with a cover) the
    // cover not shown yet.
    bool canTakeHint() const;

    // Takes the mode at once; listeners hear of it once it is stored.
    QCoro::Task<void> setVisualMode(HangmanVisualMode mode);
    // One character, either case; ignored outside a game and when tried already.
    void guessChar(const QString& character);
    // The text hint first, then the blurred cover (when the game has one).
    void useHint();

    // Throws AppException naming what makes the deal unplayable.
    static void checkDeal(const protocol::CoreHangmanSetup& setup);

protected:
    QCoro::Task<QStringList> fetchDifficulties() override;
    void readPreferences() override;
    QCoro::Task<bool> dealGame(QString difficulty, Ticket ticket) override;
    void clearGame() override;
    QCoro::Task<QList<GameLeaderboardEntry>> fetchCachedBoard() override;
    QCoro::Task<QList<GameLeaderboardEntry>> fetchRebuiltBoard() override;
    QCoro::Task<void> resetCoreScores() override;
    QCoro::Task<HangmanGameScore> recordGame() override;
    QCoro::Task<QList<HangmanGameScore>> fetchTopScores() override;
    bool lastGameLost() const override { return !isWon_; }

private:
    void applyDeal(const protocol::CoreHangmanSetup& setup, const QString& difficulty);
    void finish(bool won);

    FfiService& ffi_;
    PreferenceStore& prefs_;
    HangmanVisualMode visualMode_ = HangmanVisualMode::classic;
    QList<std::int64_t> playedWordIds_;
    QString answer_;
    QString hint_;
    std::optional<QString> coverUrl_;
    QList<HangmanChar> chars_;
    std::int64_t wordId_ = 0;
    // The difficulty the word was dealt for, recorded with the result.
    QString dealtDifficulty_;
    QSet<QString> guessedLetters_;
    int errors_ = 0;
    int maxErrors_ = 6;
    int hintsUsed_ = 0;
    int maxHints_ = 0;
    bool textHintRevealed_ = false;
    bool coverHintRevealed_ = false;
    bool isWon_ = false;
};

} // namespace vellumora
