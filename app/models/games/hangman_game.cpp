/*
 * Copies the core's hangman records into Qt value types and lays a finished score out as a
 * leaderboard sheet row; the score keeps its raw numbers, which are formatted when the row is
 * built.
 */
#include "models/games/hangman_game.h"

namespace vellumora {

HangmanChar HangmanChar::fromCore(const protocol::CoreHangmanChar& record)
{
    return {QString::fromStdString(record.display), QString::fromStdString(record.normalized),
            record.revealed, record.isLetter};
}

HangmanGameScore HangmanGameScore::fromCore(const protocol::CoreHangmanScore& record,
                                            bool withAchievements)
{
    HangmanGameScore score;
    score.id = record.id;
    score.difficulty = QString::fromStdString(record.difficulty);
    score.timeSeconds = record.timeSeconds;
    score.errors = record.errors;
    score.hintsUsed = record.hintsUsed;
    score.won = record.won;
    score.score = record.score;
    score.playedAt = QString::fromStdString(record.playedAt);
    // Without the flag the list stays empty even if the record carries ids.
    if (withAchievements)
        score.newAchievements = gameAchievementIds(record.newAchievements);
    return score;
}

GameScoreRow gameScoreRow(const HangmanGameScore& score)
{
    // The values follow GameScoreRow's field order. The first four are all texts, so swapping two
    // of them would still compile.
    return {score.difficulty,      score.playedAt, score.formattedScore(),
            score.formattedTime(), score.errors,   score.won};
}

} // namespace vellumora
