#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace vellumora {

// The texts every game record shows. A score is rounded to the nearest whole number, halves away
// from zero ("13" for 12.5, "-13" for -12.5). A duration is whole minutes and whole seconds, each
// left-padded to two digits ("01:01" for 61.2 s, "100:00" for 6000 s). Values that are not finite
// read as 0.
QString gameScoreText(double score);
QString gameClockText(double seconds);
// The achievement ids a finished game's score carries.
QStringList gameAchievementIds(const std::vector<std::string>& ids);

// One row of a game's network leaderboard: the player (a library's name, outside text), the score
// and the difficulty it was made in, and whether the row is this installation's own. The three
// games' rows have this one shape.
struct GameLeaderboardEntry
{
    QString playerName;
    double score = 0;
    QString difficulty;
    bool isSelf = false;

    QString formattedScore() const { return gameScoreText(score); }

    bool operator==(const GameLeaderboardEntry&) const = default;

    // From a core row of any game (their leading rank and trailing text are not kept).
    template <class CoreEntry> static GameLeaderboardEntry fromCore(const CoreEntry& entry)
    {
        return {QString::fromStdString(entry.playerName), entry.score,
                QString::fromStdString(entry.difficulty), entry.isSelf};
    }
};

using HangmanLeaderboardEntry = GameLeaderboardEntry;
using MemoryLeaderboardEntry = GameLeaderboardEntry;
using PuzzleLeaderboardEntry = GameLeaderboardEntry;

// What the leaderboard sheet shows of one local score, whatever the game.
struct GameScoreRow
{
    QString difficulty;
    QString playedAt;
    QString formattedScore;
    QString formattedTime;
    // Wrong guesses, mismatched pairs or moves.
    int count = 0;
    // Hangman only: whether the game was won.
    std::optional<bool> won;
};

} // namespace vellumora
