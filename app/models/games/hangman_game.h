#pragma once

#include "models/games/game_leaderboard_entry.h"
#include "protocol/records/game_records.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace vellumora {

enum class HangmanPhase { setup, playing, complete };

// The drawing that grows with the wrong guesses: a gallows figure, or a shelf whose books fall.
// Stored under "hangmanVisualMode" as "classic" or "books".
enum class HangmanVisualMode { classic, books };

// One position of the text to guess.
struct HangmanChar
{
    // As shown once revealed, with the book's case and accents.
    QString display;
    // What a guess is compared with: one key of the keyboard for a letter position.
    QString normalized;
    bool revealed = false;
    // Only letter positions are guessed; the others are shown from the start.
    bool isLetter = false;

    static HangmanChar fromCore(const protocol::CoreHangmanChar& record);
};

// A finished hangman game as the core scored it. Immutable.
struct HangmanGameScore
{
    std::optional<std::int32_t> id;
    QString difficulty;
    double timeSeconds = 0;
    int errors = 0;
    int hintsUsed = 0;
    bool won = false;
    double score = 0;
    // ISO 8601 date and time, as the core gives it.
    QString playedAt;
    // The achievements this game unlocked; empty for a score read from the top scores.
    QStringList newAchievements;

    QString formattedScore() const { return gameScoreText(score); }
    QString formattedTime() const { return gameClockText(timeSeconds); }

    // `withAchievements` only for the score that finishing a game answers.
    static HangmanGameScore fromCore(const protocol::CoreHangmanScore& record,
                                     bool withAchievements);
};

// The leaderboard sheet's line of a hangman score.
GameScoreRow gameScoreRow(const HangmanGameScore& score);

} // namespace vellumora
