/*
 * Converts a dealt puzzle from the core, checks it, and answers the questions a sliding game asks
 * of its tiles: whether two cells touch and whether the board is solved. PuzzleBoard::fromCore
 * only converts and does not validate, so check() has to be called on the result before its grid
 * size or gap index is used for arithmetic or indexing. Finished puzzles take a separate path,
 * from the core's score record through PuzzleScore to a leaderboard sheet row.
 */
#include "models/games/sliding_puzzle.h"

#include "services/app_exception.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vellumora {

QString puzzlePhaseText(PuzzlePhase phase)
{
    switch (phase) {
    case PuzzlePhase::setup:
        break;
    case PuzzlePhase::playing:
        return QStringLiteral("PuzzlePhase.playing");
    case PuzzlePhase::complete:
        return QStringLiteral("PuzzlePhase.complete");
    }
    // Reached by setup and also by a value outside the enumeration, so there is a text for every
    // input.
    return QStringLiteral("PuzzlePhase.setup");
}

PuzzleBoard PuzzleBoard::fromCore(const protocol::CorePuzzleBoard& record)
{
    PuzzleBoard board;
    board.title = QString::fromStdString(record.title);
    board.coverUrl = QString::fromStdString(record.coverUrl);
    board.gridSize = record.gridSize;
    board.tiles.reserve(static_cast<qsizetype>(record.tiles.size()));
    // Going through an unsigned byte keeps values above 127 positive whatever the signedness of
    // the record's bytes. With tiles of 0 to 255, a grid of 16 (256 cells) is the largest that can
    // pass check().
    for (const auto byte : record.tiles)
        board.tiles.append(static_cast<int>(static_cast<std::uint8_t>(byte)));
    // Capped before the cast so that a huge unsigned value cannot turn into a negative int. A
    // capped index still lies outside any grid check() accepts, so it is refused there.
    board.emptyIndex = static_cast<int>(std::min<std::uint32_t>(record.emptyIndex, 1u << 30));
    board.parMoves = static_cast<int>(std::min<std::uint32_t>(record.parMoves, 1u << 30));
    return board;
}

void PuzzleBoard::check() const
{
    if (gridSize < 2)
        throw AppException(QStringLiteral("The puzzle dealt has a grid of %1").arg(gridSize));
    // Computed in qsizetype, since the square of a large grid size may not fit an int. The size
    // comparison comes before the vector below, so memory is only taken for as many cells as there
    // are tiles.
    const qsizetype cells = qsizetype(gridSize) * gridSize;
    if (tiles.size() != cells)
        throw AppException(QStringLiteral("The puzzle dealt has %1 cells for a grid of %2")
                               .arg(tiles.size())
                               .arg(gridSize));
    std::vector<bool> seen(static_cast<std::size_t>(cells), false);
    for (const int value : tiles) {
        // The range test must come first because the value then indexes seen. As there are exactly
        // as many tiles as cells, values in range without a repeat are a full permutation: 1, 2,
        // 3, 3 on a grid of 2 fails at the second 3, which also means that 0 is missing.
        if (value < 0 || value >= cells || seen[static_cast<std::size_t>(value)])
            throw AppException(QStringLiteral("The puzzle dealt repeats or misses a tile"));
        seen[static_cast<std::size_t>(value)] = true;
    }
    if (emptyIndex < 0 || emptyIndex >= cells || tiles[emptyIndex] != 0)
        throw AppException(QStringLiteral("The puzzle dealt has its gap out of place"));
}

bool puzzleCellsAdjacent(int a, int b, int n)
{
    if (n < 1 || a < 0 || b < 0 || a >= n * n || b >= n * n)
        return false;
    // Comparing rows and columns, not a and b themselves, keeps row ends apart: for n = 3, cells 2
    // and 3 are (0, 2) and (1, 0) and do not touch, while 1 and 4 share column 1 and do.
    const int rowA = a / n, colA = a % n, rowB = b / n, colB = b % n;
    return (rowA == rowB && std::abs(colA - colB) == 1) ||
           (colA == colB && std::abs(rowA - rowB) == 1);
}

bool puzzleTilesSolved(const QList<int>& tiles)
{
    if (tiles.isEmpty() || tiles.last() != 0)
        return false;
    // Stops before the last cell, already known to hold 0. 1, 2, 3, 0 is solved; 2, 1, 3, 0 fails
    // at k = 0.
    for (qsizetype k = 0; k + 1 < tiles.size(); ++k) {
        if (tiles[k] != k + 1)
            return false;
    }
    return true;
}

PuzzleScore PuzzleScore::fromCore(const protocol::CorePuzzleScore& record, bool withAchievements)
{
    PuzzleScore score;
    score.id = record.id;
    score.difficulty = QString::fromStdString(record.difficulty);
    score.timeSeconds = record.timeSeconds;
    score.moves = record.moves;
    score.par = record.parMoves;
    score.score = record.score;
    score.playedAt = QString::fromStdString(record.playedAt);
    if (withAchievements)
        score.newAchievements = gameAchievementIds(record.newAchievements);
    return score;
}

GameScoreRow gameScoreRow(const PuzzleScore& score)
{
    // The count is the moves made; par has no place in the row.
    return {score.difficulty,      score.playedAt, score.formattedScore(),
            score.formattedTime(), score.moves,    std::nullopt};
}

} // namespace vellumora
