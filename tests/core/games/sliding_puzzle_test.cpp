/*
 * Checks the sliding puzzle's dealing, its solvability test, its lower bound on solution length
 * and its solved test against answers worked out here by other means. One reference is a parity
 * count over permutation cycles, used for 3×3, 4×4 and 5×5; the other is a breadth-first table of
 * shortest solutions, used for 3×3. Boards are row-major vectors of n² tiles in which 0 marks the
 * empty cell. Random boards come from GameRandom with fixed seeds, so a failing case comes back on
 * the next run.
 */
#include "core/games/sliding_puzzle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <numeric>
#include <unordered_map>

using namespace vellumora::core::games;

namespace {

using Tiles = std::vector<std::uint8_t>;

Tiles solvedTiles(int n)
{
    Tiles t(static_cast<std::size_t>(n * n));
    // Stops one short of the end: for n = 3 this writes 1 … 8 and leaves the last cell to the
    // empty one.
    std::iota(t.begin(), t.end() - 1, 1);
    t.back() = 0;
    return t;
}

// The textbook criterion, written independently of isSolvable: the board is solvable exactly when
// the parity of the permutation that sorts it (empty cell included) equals the parity of the empty
// cell's distance to its home in the bottom-right corner.
bool solvableByPermutationParity(const Tiles& tiles, int n)
{
    const std::size_t cells = tiles.size();
    std::vector<bool> seen(cells);
    std::size_t transpositions = 0;
    // Each unseen start walks one cycle of the permutation, and a cycle of length L takes L − 1
    // swaps to sort. For {2, 1, 3, …, 8, 0} the first two cells form a cycle of 2, so there is 1
    // transposition; the empty cell is home at distance 0, the parities differ, and the board is
    // unsolvable.
    for (std::size_t start = 0; start < cells; ++start) {
        std::size_t length = 0;
        for (std::size_t k = start; !seen[k]; ++length) {
            seen[k] = true;
            // Tile v belongs at index v − 1, the empty cell at the last index.
            k = tiles[k] == 0 ? cells - 1 : tiles[k] - 1u;
        }
        // A start already seen gives length 0, which must not reach the unsigned subtraction.
        if (length > 0)
            transpositions += length - 1;
    }
    const auto empty = static_cast<int>(std::find(tiles.begin(), tiles.end(), 0) - tiles.begin());
    const int distance = (n - 1 - empty / n) + (n - 1 - empty % n);
    // A slide swaps two cells and moves the empty one by one step, so both parities flip together
    // and their equality survives any number of moves.
    return transpositions % 2 == static_cast<std::size_t>(distance % 2);
}

// Packs four bits per tile, first tile highest. Nine cells take 36 bits; a 5×5 board would not
// fit, so this serves the 3×3 table alone.
std::uint64_t key(const Tiles& t)
{
    std::uint64_t k = 0;
    for (const auto v : t)
        k = k * 16 + v;
    return k;
}

// Shortest solution length of every board reachable from the solved 3×3 board.
const std::unordered_map<std::uint64_t, int>& reachable3x3()
{
    // A static local, so the search over all 9!/2 = 181440 reachable boards runs once and the
    // tests share its result.
    static const auto table = [] {
        std::unordered_map<std::uint64_t, int> dist;
        std::deque<Tiles> queue{solvedTiles(3)};
        dist[key(queue.front())] = 0;
        while (!queue.empty()) {
            const Tiles t = queue.front();
            queue.pop_front();
            const int d = dist[key(t)];
            const int e = static_cast<int>(std::find(t.begin(), t.end(), 0) - t.begin());
            for (const int delta : {-3, 3, -1, 1}) {
                const int to = e + delta;
                // A sideways step must stay in its row: from cell 2, +1 gives 3, which starts the
                // next row. The test for a negative index comes first, because −1 / 3 truncates to
                // 0 and would pass for row 0.
                if (to < 0 || to >= 9 || ((delta == 1 || delta == -1) && to / 3 != e / 3))
                    continue;
                Tiles next = t;
                std::swap(next[static_cast<std::size_t>(e)], next[static_cast<std::size_t>(to)]);
                // The queue hands out boards in order of distance, so the first entry for a board
                // is its shortest. emplace leaves an existing entry alone, and a board is queued
                // just once.
                if (dist.emplace(key(next), d + 1).second)
                    queue.push_back(std::move(next));
            }
        }
        return dist;
    }();
    return table;
}

// Returns void because the ASSERT macros leave the function they stand in with a plain return.
void expectBoardShape(const PuzzleTiles& board, int n)
{
    ASSERT_EQ(board.tiles.size(), static_cast<std::size_t>(n * n));
    Tiles sorted = board.tiles;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t k = 0; k < sorted.size(); ++k)
        ASSERT_EQ(sorted[k], k) << "not a permutation of 0 … n²−1";
    ASSERT_EQ(board.tiles[board.emptyIndex], 0);
    EXPECT_FALSE(isSolved(board.tiles));
}

} // namespace

TEST(SlidingPuzzle, DealtBoardsAreSolvableOverManySeeds)
{
    for (const int n : {3, 4, 5}) {
        for (std::uint64_t seed = 1; seed <= 2000; ++seed) {
            SCOPED_TRACE("n=" + std::to_string(n) + " seed=" + std::to_string(seed));
            GameRandom random(seed);
            const auto board = shuffledTiles(static_cast<std::uint8_t>(n), random);
            expectBoardShape(board, n);
            ASSERT_TRUE(solvableByPermutationParity(board.tiles, n));
            // A deal must not start close to the solution: the bound has to reach 9, 16 or 25
            // moves.
            EXPECT_GE(solutionLowerBound(board.tiles, static_cast<std::uint8_t>(n)),
                      static_cast<std::uint32_t>(n * n));
            if (n == 3) {
                ASSERT_TRUE(reachable3x3().contains(key(board.tiles)));
            }
        }
    }
}

TEST(SlidingPuzzle, SolvabilityAgreesWithReachabilityAndParity)
{
    // Half of all orders cannot be solved; isSolvable must tell them apart, both ways.
    GameRandom random(7);
    // Counts over all three sizes, 9000 boards in all. About 4500 should be unsolvable, so the
    // limits of 3000 and 6000 catch a test that leans to one answer.
    int unsolvable = 0;
    for (const int n : {3, 4, 5}) {
        for (int i = 0; i < 3000; ++i) {
            Tiles t(static_cast<std::size_t>(n * n));
            std::iota(t.begin(), t.end(), 0);
            random.shuffle(t);
            const bool solvable = isSolvable(t, static_cast<std::uint8_t>(n));
            ASSERT_EQ(solvable, solvableByPermutationParity(t, n));
            if (n == 3) {
                ASSERT_EQ(solvable, reachable3x3().contains(key(t)));
            }
            unsolvable += solvable ? 0 : 1;
        }
    }
    EXPECT_GT(unsolvable, 3000);
    EXPECT_LT(unsolvable, 6000);
}

TEST(SlidingPuzzle, LowerBoundNeverExceedsAKnownSolution)
{
    // 3×3: against the true shortest solution of every board.
    for (const auto& [k, distance] : reachable3x3()) {
        Tiles t(9);
        std::uint64_t rest = k;
        // Undoes key(): the last tile sits in the lowest four bits, so the cells are filled from
        // the back.
        for (int i = 8; i >= 0; --i, rest /= 16)
            t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(rest % 16);
        ASSERT_LE(solutionLowerBound(t, 3), static_cast<std::uint32_t>(distance));
    }
    // 4×4 and 5×5: a random walk from the solved board is a solution of its length, backwards.
    GameRandom random(11);
    for (const int n : {4, 5}) {
        for (int walk = 0; walk < 300; ++walk) {
            Tiles t = solvedTiles(n);
            int empty = n * n - 1;
            const int steps = 1 + static_cast<int>(random.below(120));
            for (int s = 0; s < steps; ++s) {
                int to = -1;
                // A direction that leads off the board leaves `to` at −1 and is drawn again, so
                // the walk makes exactly `steps` slides. It may double back, which makes `steps`
                // an upper limit on the shortest solution and still a valid one to compare with.
                while (to < 0) {
                    const int dir = static_cast<int>(random.below(4));
                    const int r = empty / n + (dir == 0 ? -1 : dir == 1 ? 1 : 0);
                    const int c = empty % n + (dir == 2 ? -1 : dir == 3 ? 1 : 0);
                    if (r >= 0 && r < n && c >= 0 && c < n)
                        to = r * n + c;
                }
                std::swap(t[static_cast<std::size_t>(empty)], t[static_cast<std::size_t>(to)]);
                empty = to;
            }
            ASSERT_LE(solutionLowerBound(t, static_cast<std::uint8_t>(n)),
                      static_cast<std::uint32_t>(steps));
        }
    }
}

TEST(SlidingPuzzle, SolvedMeansHomeOrderWithTheEmptyCellLast)
{
    EXPECT_TRUE(isSolved({1, 2, 3, 4, 5, 6, 7, 8, 0}));
    EXPECT_FALSE(isSolved({0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FALSE(isSolved({1, 2, 3, 4, 5, 6, 7, 0, 8}));
    EXPECT_EQ(solutionLowerBound(solvedTiles(4), 4), 0u);
    // One slide away, and a row whose two tiles must pass each other (2 + 2 × 1).
    EXPECT_EQ(solutionLowerBound({1, 2, 3, 4, 5, 6, 7, 0, 8}, 3), 1u);
    EXPECT_EQ(solutionLowerBound({2, 1, 3, 4, 5, 6, 7, 8, 0}, 3), 4u);
    EXPECT_EQ(puzzleParMoves({2, 1, 3, 4, 5, 6, 7, 8, 0}, 3), 12u);
}

TEST(SlidingPuzzle, SameSeedSameBoard)
{
    // Two generators with the same seed must deal alike; the third, with another seed, catches a
    // deal that ignores its generator.
    GameRandom a(42), b(42), c(43);
    const auto first = shuffledTiles(4, a);
    EXPECT_EQ(first.tiles, shuffledTiles(4, b).tiles);
    EXPECT_NE(first.tiles, shuffledTiles(4, c).tiles);
}
