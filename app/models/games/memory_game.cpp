/*
 * Copies a memory score from the core into a Qt value type and lays it out as a leaderboard sheet
 * row.
 */
#include "models/games/memory_game.h"

namespace vellumora {

MemoryGameScore MemoryGameScore::fromCore(const protocol::CoreMemoryScore& record,
                                          bool withAchievements)
{
    MemoryGameScore score;
    score.id = record.id;
    score.difficulty = QString::fromStdString(record.difficulty);
    score.timeSeconds = record.timeSeconds;
    score.errors = record.errors;
    score.score = record.score;
    score.playedAt = QString::fromStdString(record.playedAt);
    if (withAchievements)
        score.newAchievements = gameAchievementIds(record.newAchievements);
    return score;
}

GameScoreRow gameScoreRow(const MemoryGameScore& score)
{
    // The count is the mismatched tries. The last field stays unset rather than false, since false
    // would read as a lost hangman game.
    return {score.difficulty,      score.playedAt, score.formattedScore(),
            score.formattedTime(), score.errors,   std::nullopt};
}

} // namespace vellumora
