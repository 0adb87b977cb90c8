/*
 * Deals and scores sliding puzzles cut from book covers. dealPuzzle draws a covered book, has
 * shuffledTiles produce a board and sets its par from the same bound that shuffledTiles uses to
 * turn down easy boards; puzzleScore later weighs the player's moves and time against that par.
 * The board functions share one form, n² cells in row order with 0 as the empty cell, and index it
 * without checking, so the tiles and the grid size passed together must match.
 */
#include "core/games/sliding_puzzle.h"

#include "core/base/core_error.h"
#include "core/games/difficulty_lookup.h"
#include "core/games/game_books.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vellumora::core::games {

namespace {

// Gives the index of the first 0; without one it gives the number of cells, one past the last.
std::uint32_t emptyCell(const std::vector<std::uint8_t>& tiles)
{
    return static_cast<std::uint32_t>(std::find(tiles.begin(), tiles.end(), 0) - tiles.begin());
}

// Tiles that sit in their home line (a row when `rows`, else a column) out of order among
// themselves: the fewest of them that must leave the line so that the others can pass, which is
// the line's tiles minus its longest run of home positions in increasing order. Each one leaving
// costs two slides beyond the distances (out and back).
std::uint32_t lineConflicts(const std::vector<std::uint8_t>& tiles, int n, bool rows)
{
    // Example: the top row 3 1 2 of a 3×3 board has homes 2, 0, 1; the longest increasing run is
    // 0, 1, so 3 − 2 = 1 tile has to step out.
    std::uint32_t conflicts = 0;
    for (int line = 0; line < n; ++line) {
        // The home positions along the line of the tiles that belong to it, in board order.
        std::vector<int> homes;
        for (int along = 0; along < n; ++along) {
            const int cell = rows ? line * n + along : along * n + line;
            const int tile = tiles[static_cast<std::size_t>(cell)];
            if (tile == 0)
                continue;
            const int home = tile - 1;
            // A tile counts only when it already stands in its own home line; one passing through
            // from elsewhere is covered by its distance alone.
            if ((rows ? home / n : home % n) == line)
                homes.push_back(rows ? home % n : home / n);
        }
        // Longest increasing run (lines are at most a few cells long).
        std::vector<std::size_t> longest(homes.size(), 1);
        std::size_t best = 0;
        for (std::size_t i = 0; i < homes.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j)
                if (homes[j] < homes[i])
                    longest[i] = std::max(longest[i], longest[j] + 1);
            best = std::max(best, longest[i]);
        }
        conflicts += static_cast<std::uint32_t>(homes.size() - best);
    }
    return conflicts;
}

} // namespace

const std::vector<PuzzleDifficulty>& puzzleDifficulties()
{
    // Built once and kept until the program ends, so the references handed out by puzzleDifficulty
    // stay valid.
    static const std::vector<PuzzleDifficulty> list = {{"easy", 3}, {"medium", 4}, {"hard", 5}};
    return list;
}

const PuzzleDifficulty& puzzleDifficulty(std::string_view name)
{
    return difficultyNamed(puzzleDifficulties(), name, "sliding puzzle");
}

bool isSolvable(const std::vector<std::uint8_t>& tiles, std::uint8_t gridSize)
{
    // Pairs of tiles standing in the wrong order, the empty cell left out. A solved 4×4 board has
    // none; with only 14 and 15 exchanged it has one and the empty cell is in the bottom row, so 1
    // + 0 is odd and the board cannot be solved.
    std::size_t inversions = 0;
    for (std::size_t i = 0; i < tiles.size(); ++i)
        for (std::size_t j = i + 1; j < tiles.size(); ++j)
            inversions += tiles[i] != 0 && tiles[j] != 0 && tiles[i] > tiles[j] ? 1 : 0;
    if (gridSize % 2 == 1)
        return inversions % 2 == 0;
    const std::size_t rowsBelowEmpty = gridSize - 1 - emptyCell(tiles) / gridSize;
    return (inversions + rowsBelowEmpty) % 2 == 0;
}

bool isSolved(const std::vector<std::uint8_t>& tiles)
{
    // Written as k + 1 < size so that an empty vector does not wrap around; the last line then
    // reports it as not solved.
    for (std::size_t k = 0; k + 1 < tiles.size(); ++k)
        if (tiles[k] != k + 1)
            return false;
    return !tiles.empty() && tiles.back() == 0;
}

std::uint32_t solutionLowerBound(const std::vector<std::uint8_t>& tiles, std::uint8_t gridSize)
{
    const int n = gridSize;
    std::uint32_t distance = 0;
    for (int cell = 0; cell < n * n; ++cell) {
        const int tile = tiles[static_cast<std::size_t>(cell)];
        if (tile == 0)
            continue;
        const int home = tile - 1;
        // Rows plus columns to the home cell, since one slide moves one tile by one cell. The
        // empty cell is skipped: counting it too could push the sum above the true number of
        // slides.
        distance += static_cast<std::uint32_t>(std::abs(cell / n - home / n) +
                                               std::abs(cell % n - home % n));
    }
    // A top row 3 1 2 with the rest solved gives distances 2 + 1 + 1 and one row conflict, so 4 +
    // 2 = 6, and a par of 18.
    return distance + 2 * (lineConflicts(tiles, n, true) + lineConflicts(tiles, n, false));
}

std::uint32_t puzzleParMoves(const std::vector<std::uint8_t>& tiles, std::uint8_t gridSize)
{
    return 3 * solutionLowerBound(tiles, gridSize);
}

PuzzleTiles shuffledTiles(std::uint8_t gridSize, GameRandom& random)
{
    const std::size_t cells = std::size_t{gridSize} * gridSize;
    std::vector<std::uint8_t> tiles(cells);
    while (true) {
        for (std::size_t k = 0; k < cells; ++k)
            tiles[k] = static_cast<std::uint8_t>(k);
        random.shuffle(tiles);
        if (!isSolvable(tiles, gridSize)) {
            // Swapping two tiles flips the parity of the inversions and leaves the empty cell.
            const std::size_t a = tiles[0] != 0 ? 0 : 2;
            // With the empty cell at 0 the pair is cells 2 and 1, with it at 1 the pair is 0 and
            // 2, otherwise 0 and 1: two different tiles each time.
            const std::size_t b = tiles[1] != 0 ? 1 : 2;
            std::swap(tiles[a], tiles[b]);
        }
        // A 3×3 board needs a bound of at least 9; a closer one is thrown away and the whole order
        // is drawn again.
        if (solutionLowerBound(tiles, gridSize) >= cells)
            return {tiles, emptyCell(tiles)};
    }
}

std::vector<std::string> availablePuzzleDifficulties(SQLite::Database& db)
{
    bool anyCover = false;
    GameBooks(db).scan(true, [&](const GameBook&) {
        anyCover = true;
        return false;
    });
    std::vector<std::string> names;
    if (anyCover)
        for (const auto& d : puzzleDifficulties())
            names.emplace_back(d.name);
    return names;
}

protocol::CorePuzzleBoard dealPuzzle(SQLite::Database& db, const PuzzleDifficulty& difficulty,
                                     GameRandom& random)
{
    GameBooks books(db);
    RandomDraw draw(books.ids(true), random);
    std::optional<GameBook> book;
    // Ids that no longer give a book, or give one without a cover, are passed over; running out of
    // ids ends the loop with the error.
    while (!book || !book->cover) {
        const auto id = draw.next();
        if (!id)
            throw CoreError("No book has a cover for a sliding puzzle");
        book = books.find(*id);
    }
    const PuzzleTiles shuffled = shuffledTiles(difficulty.gridSize, random);
    protocol::CorePuzzleBoard board;
    board.extraNumber = book->id;
    board.title = book->title;
    board.coverUrl = *book->cover;
    board.gridSize = difficulty.gridSize;
    board.tiles = shuffled.tiles;
    board.emptyIndex = shuffled.emptyIndex;
    board.parMoves = puzzleParMoves(shuffled.tiles, difficulty.gridSize);
    return board;
}

double puzzleScore(std::uint8_t gridSize, std::uint32_t moves, std::uint32_t parMoves,
                   double timeSeconds)
{
    const double base = 100.0 * (double(gridSize) * gridSize - 1);
    // No moves counts as full efficiency, which also avoids dividing by zero.
    const double efficiency = moves == 0 ? 1.0 : std::min(1.0, double(parMoves) / moves);
    const double expected = 1.5 * parMoves;
    const double pace = timeSeconds <= expected ? 1.0 : std::max(0.5, expected / timeSeconds);
    // Example: 4×4, par 100, 200 moves, 200 s gives 1500 × 0.75 × 0.75 = 843.75, rounded to 844.
    // Before rounding the result cannot fall below a quarter of the base.
    return std::round(base * (0.5 + 0.5 * efficiency) * pace);
}

} // namespace vellumora::core::games
