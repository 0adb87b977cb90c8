#pragma once

#include "models/games/game_leaderboard_entry.h"
#include "protocol/records/game_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace vellumora {

enum class PuzzlePhase { setup, playing, complete };

// "PuzzlePhase.setup", "PuzzlePhase.playing", "PuzzlePhase.complete".
QString puzzlePhaseText(PuzzlePhase phase);

// The board of one game, as dealt; never changed. `tiles` holds one value per cell in row-major
// order: k (1 … gridSize² − 1) is the tile whose home is cell k − 1, 0 the empty cell.
struct PuzzleBoard
{
    QString title;
    QString coverUrl;
    int gridSize = 0;
    QList<int> tiles;
    int emptyIndex = 0;
    int parMoves = 0;

    static PuzzleBoard fromCore(const protocol::CorePuzzleBoard& record);
    // Throws AppException unless the grid is at least 2, the tiles are a permutation of
    // 0 … gridSize² − 1 and the 0 is at emptyIndex: a board that is not so divides by zero,
    // overruns or can never be solved.
    void check() const;
};

// Whether cell `a` and cell `b` of an n × n grid share a side (not across a row's end, not
// diagonally). False for n below 1 and for cells outside the grid.
bool puzzleCellsAdjacent(int a, int b, int n);
// Every tile at its home and the gap last.
bool puzzleTilesSolved(const QList<int>& tiles);

// A finished puzzle as the core scored it. Immutable.
struct PuzzleScore
{
    std::optional<std::int32_t> id;
    QString difficulty;
    double timeSeconds = 0;
    int moves = 0;
    int par = 0;
    double score = 0;
    QString playedAt;
    QStringList newAchievements;

    QString formattedScore() const { return gameScoreText(score); }
    QString formattedTime() const { return gameClockText(timeSeconds); }

    static PuzzleScore fromCore(const protocol::CorePuzzleScore& record, bool withAchievements);
};

GameScoreRow gameScoreRow(const PuzzleScore& score);

} // namespace vellumora
