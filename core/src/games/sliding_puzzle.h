#pragma once

#include "core/games/game_random.h"
#include "protocol/records/game_records.h"

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora::core::games {

struct PuzzleDifficulty
{
    std::string_view name;
    std::uint8_t gridSize;
};

// "easy", "medium", "hard": boards of 3×3, 4×4 and 5×5.
const std::vector<PuzzleDifficulty>& puzzleDifficulties();
// Throws CoreError for a name that is none of them.
const PuzzleDifficulty& puzzleDifficulty(std::string_view name);

// A board: n² cells in row-major order, tile numbers 1 … n²−1 and 0 for the empty cell. Solved
// means cell k holds k + 1 and the last cell is empty.
struct PuzzleTiles
{
    std::vector<std::uint8_t> tiles;
    std::uint32_t emptyIndex = 0;
};

// A board drawn uniformly among the solvable ones (a random order, with two tiles swapped when
// the order cannot be solved), never one closer to solved than n² moves by the lower bound below.
PuzzleTiles shuffledTiles(std::uint8_t gridSize, GameRandom& random);

// Whether slides can bring the board to the solved one. Each slide swaps the empty cell with a
// neighbour: a sideways slide keeps the order of the tiles read row by row, an upright one jumps a
// tile over n − 1 others. So for odd n the number of inversions stays even; for even n its parity
// changes with the empty cell's row, and inversions + rows from the empty cell to the bottom stay
// even.
bool isSolvable(const std::vector<std::uint8_t>& tiles, std::uint8_t gridSize);
bool isSolved(const std::vector<std::uint8_t>& tiles);

// A lower bound of the slides that solve the board: every tile's distance to its home cell, plus
// two for each tile that must step out of its home row (or column) to let another pass.
std::uint32_t solutionLowerBound(const std::vector<std::uint8_t>& tiles, std::uint8_t gridSize);

// The par: three times that lower bound. Players do not find shortest solutions; three times the
// bound is within reach of a careful player (for a 3×3 board the shortest solution is usually
// 1 to 1.5 times the bound).
std::uint32_t puzzleParMoves(const std::vector<std::uint8_t>& tiles, std::uint8_t gridSize);

// Whether any book has a cover to cut; all three difficulties are offered then.
std::vector<std::string> availablePuzzleDifficulties(SQLite::Database& db);

// A board cut from the cover of a random book that has one; `extraNumber` is the book's id.
// Throws CoreError when no book has a cover.
protocol::CorePuzzleBoard dealPuzzle(SQLite::Database& db, const PuzzleDifficulty& difficulty,
                                     GameRandom& random);

// The score of a solved board (whole points):
//   100 × (n² − 1)                                   a bigger board is worth more
//   × (0.5 + 0.5 × min(1, par / moves))             moves beyond par cost at most half
//   × time factor: 1 up to 1.5 s per par move, then (1.5 s × par) / time, at least 0.5.
double puzzleScore(std::uint8_t gridSize, std::uint32_t moves, std::uint32_t parMoves,
                   double timeSeconds);

} // namespace vellumora::core::games
