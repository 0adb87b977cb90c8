// The mini-game family: hangman, memory and sliding puzzle, each with its difficulties, deal,
// finish, top scores, network leaderboard (cached and refreshed) and score reset.
//
// A refresh is games::refreshNetworkBoard.

#include "core/abi/call_registry.h"
#include "core/base/core_error.h"
#include "core/core_context.h"
#include "core/games/game_achievements.h"
#include "core/games/game_random.h"
#include "core/games/game_score_store.h"
#include "core/games/hangman_game.h"
#include "core/games/memory_game.h"
#include "core/games/network_board.h"
#include "core/games/sliding_puzzle.h"
#include "protocol/calls/game_calls.h"
#include "protocol/calls/gamification_calls.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

using namespace vellumora;
using namespace vellumora::core::games;
using core::CoreContext;
using core::CoreError;

namespace {

// Runs three mini-games along one path: a setup looks up the difficulty and deals from a read
// snapshot, and a finish checks the reported numbers, computes the score, stores the result with
// its achievements and returns the stored result as the game's own record. The games share
// GameResult, in which extraNumber holds the word id for hangman, the pair count for memory and
// the grid size for the puzzle. Checks come before recordResult, so a refused finish stores
// nothing. Top scores, boards and resets are registered once for all games by onScoreCalls.
std::int32_t clampedInt(std::uint32_t value)
{
    // The limit is applied before the cast, which alone would turn large counts negative:
    // 3,000,000,000 becomes 2,147,483,647, while 12 stays 12.
    return static_cast<std::int32_t>(
        std::min<std::uint32_t>(value, std::numeric_limits<std::int32_t>::max()));
}

void checkDuration(double seconds)
{
    // The finite test is needed beside the sign test, because NaN < 0 is false and NaN would pass.
    // A duration of exactly 0 is accepted.
    if (!std::isfinite(seconds) || seconds < 0)
        throw CoreError("A game cannot last " + std::to_string(seconds) + " seconds");
}

// Runs `work` on the score store; the database stays open until it returns.
template <class F> auto withScores(F&& work)
{
    const auto db = CoreContext::instance().database();
    GameScoreStore scores(*db);
    // The plain `auto` return type hands the result back by value, so it does not refer to the
    // store, which is gone after this line. Work that returns nothing is allowed too, as the score
    // reset shows.
    return work(scores);
}

// Every game deals from one read snapshot of the catalogue.
template <class F> auto readCatalogue(F&& work)
{
    // The temporary database handle lives until the whole expression is done, so it outlasts the
    // read and `work` inside it.
    return CoreContext::instance().database()->read(std::forward<F>(work));
}

// Returns the result as stored, together with the unlocked achievements. The achievements are
// worked out from `result`, so the caller must have filled in every field, the score included,
// beforehand.
std::pair<GameResult, std::vector<std::string>> recordResult(const GameResult& result)
{
    return withScores(
        [&](GameScoreStore& scores) { return scores.record(result, achievementsEarned(result)); });
}

protocol::CoreHangmanScore hangmanRecord(const GameResult& r, std::vector<std::string> unlocked)
{
    // The values are matched to the record's fields by position. Errors and hints are both
    // integers, so swapping them would compile and silently mix up the two counts.
    return {r.id,  r.difficulty, r.timeSeconds, r.errors,           r.hintsUsed,
            r.won, r.score,      r.playedAt,    std::move(unlocked)};
}

// Here extraNumber is the pair count that MemoryGameFinish stored.
protocol::CoreMemoryScore memoryRecord(const GameResult& r, std::vector<std::string> unlocked)
{
    return {r.id,     r.difficulty, r.extraNumber, r.timeSeconds,
            r.errors, r.score,      r.playedAt,    std::move(unlocked)};
}

// Here extraNumber is the grid size that PuzzleFinish stored.
protocol::CorePuzzleScore puzzleRecord(const GameResult& r, std::vector<std::string> unlocked)
{
    return {r.id,       r.difficulty, r.extraNumber, r.timeSeconds,      r.moves,
            r.parMoves, r.score,      r.playedAt,    std::move(unlocked)};
}

// Rows in rank order; `extraNumber` is the rank, `extraText` when the score was made.
// The rows' texts are moved, not copied: a board holds thousands of rows.
template <class Entry> std::vector<Entry> boardEntries(std::vector<LeaderboardRow> rows)
{
    std::vector<Entry> entries;
    entries.reserve(rows.size());
    // The rank is the position plus one, so the order of the rows decides it and the score is not
    // looked at. Equal scores do not share a rank: two rows of 80 points at positions 1 and 2 get
    // ranks 2 and 3.
    for (std::size_t i = 0; i < rows.size(); ++i)
        entries.push_back({static_cast<std::int32_t>(i + 1), std::move(rows[i].playerName),
                           rows[i].score, std::move(rows[i].difficulty),
                           std::move(rows[i].extraText), rows[i].isSelf});
    return entries;
}

// The four calls every game answers alike: its top scores, its cached board, a refresh of that
// board and the reset of its scores. `convert` turns a stored result into the game's score record.
template <class Top, class Board, class Refresh, class Reset, class Convert>
void onScoreCalls(core::CallRegistry& registry, GameKind game, Convert convert)
{
    using Entry = typename Board::result_type::value_type;
    // `game` and `convert` are captured by value because the handler runs later, when the
    // parameters of onScoreCalls no longer exist. The inner lambda can capture by reference, since
    // withScores runs it at once. Each record gets an empty list of unlocked achievements; that
    // list is filled only in the answer to a finish.
    registry.on<Top>([game, convert] {
        typename Top::result_type records;
        for (const auto& result :
             withScores([&](GameScoreStore& scores) { return scores.topScores(game); }))
            records.push_back(convert(result, {}));
        return records;
    });
    // Reads the board that is already stored, without asking the network.
    registry.on<Board>([game] {
        return boardEntries<Entry>(
            withScores([&](GameScoreStore& scores) { return scores.cachedBoard(game); }));
    });
    // Entry is taken from the cached board's result type, so both calls of a game must return the
    // same kind of entry. The refresh runs outside withScores, so this handler holds no database
    // handle during it.
    registry.on<Refresh>([game] { return boardEntries<Entry>(refreshNetworkBoard(game)); });
    registry.on<Reset>([game] { withScores([&](GameScoreStore& scores) { scores.reset(game); }); });
}

} // namespace

VL_CORE_CALLS(hangman)
{
    registry.on<protocol::HangmanAvailableDifficulties>(
        [] { return readCatalogue(availableHangmanDifficulties); });

    registry.on<protocol::HangmanSetup>(
        [](const std::string& difficulty, const std::vector<std::int32_t>& playedWordIds) {
            const auto& level = hangmanDifficulty(difficulty);
            GameRandom random;
            // The captured references are good for the whole deal, because the read finishes
            // before this handler returns. The words already played go into the deal, which makes
            // the choice.
            return readCatalogue([&](SQLite::Database& db) {
                return dealHangman(db, level, playedWordIds, random);
            });
        });

    registry.on<protocol::HangmanFinish>([](std::uint32_t wordId, const std::string& difficulty,
                                            double timeSeconds, std::uint32_t wrongGuesses,
                                            std::uint32_t hintsUsed, bool won) {
        // The level is looked up again from its name, since nothing is kept from the setup. The
        // caller reports the whole course of the game.
        const auto& level = hangmanDifficulty(difficulty);
        checkDuration(timeSeconds);
        GameResult result;
        result.game = GameKind::hangman;
        result.difficulty = difficulty;
        result.timeSeconds = timeSeconds;
        result.errors = clampedInt(wrongGuesses);
        result.hintsUsed = clampedInt(hintsUsed);
        result.won = won;
        // The word id is stored with the result, but hangmanRecord does not send it back.
        result.extraNumber = clampedInt(wordId);
        // The score is computed from the counts as reported; only the stored copies are clamped.
        result.score = hangmanScore(level, timeSeconds, wrongGuesses, hintsUsed, won);
        auto [stored, unlocked] = recordResult(result);
        return hangmanRecord(stored, std::move(unlocked));
    });

    onScoreCalls<protocol::HangmanTopScores, protocol::HangmanLeaderboard,
                 protocol::HangmanRefreshLeaderboard, protocol::HangmanResetScores>(
        registry, GameKind::hangman, hangmanRecord);
}

VL_CORE_CALLS(memory_game)
{
    registry.on<protocol::MemoryGameAvailableDifficulties>(
        [] { return readCatalogue(availableMemoryDifficulties); });

    registry.on<protocol::MemoryGameSetup>([](const std::string& difficulty) {
        const auto& level = memoryDifficulty(difficulty);
        GameRandom random;
        // The level and the random source are prepared before the read starts, so the snapshot is
        // used for the deal alone.
        return readCatalogue([&](SQLite::Database& db) { return dealMemory(db, level, random); });
    });

    registry.on<protocol::MemoryGameFinish>([](const std::string& difficulty, double timeSeconds,
                                               std::uint32_t mismatches, std::uint32_t pairs) {
        const auto& level = memoryDifficulty(difficulty);
        checkDuration(timeSeconds);
        // The deck of a difficulty never holds more pairs than it deals.
        if (pairs == 0 || pairs > level.pairs)
            throw CoreError("A " + difficulty + " memory deck has 1 to " +
                            std::to_string(level.pairs) + " pairs, not " + std::to_string(pairs));
        GameResult result;
        result.game = GameKind::memory;
        result.difficulty = difficulty;
        result.timeSeconds = timeSeconds;
        // Mismatches take the place of errors, the field that memoryRecord reads back.
        result.errors = clampedInt(mismatches);
        result.extraNumber = clampedInt(pairs);
        // The score uses the reported pair count, which may be below the level's own. For a level
        // of 8 pairs, 1 to 8 are accepted, while 0 and 9 have already been refused.
        result.score = memoryScore(pairs, mismatches, timeSeconds);
        auto [stored, unlocked] = recordResult(result);
        return memoryRecord(stored, std::move(unlocked));
    });

    onScoreCalls<protocol::MemoryGameTopScores, protocol::MemoryGameLeaderboard,
                 protocol::MemoryGameRefreshLeaderboard, protocol::MemoryGameResetScores>(
        registry, GameKind::memory, memoryRecord);
}

VL_CORE_CALLS(sliding_puzzle)
{
    registry.on<protocol::PuzzleAvailableDifficulties>(
        [] { return readCatalogue(availablePuzzleDifficulties); });

    registry.on<protocol::PuzzleSetup>([](const std::string& difficulty) {
        const auto& level = puzzleDifficulty(difficulty);
        GameRandom random;
        return readCatalogue([&](SQLite::Database& db) { return dealPuzzle(db, level, random); });
    });

    registry.on<protocol::PuzzleFinish>([](const std::string& difficulty, std::uint8_t gridSize,
                                           double timeSeconds, std::uint32_t moves,
                                           std::uint32_t parMoves) {
        const auto& level = puzzleDifficulty(difficulty);
        checkDuration(timeSeconds);
        // The size must match exactly, unlike the memory deck, which may be smaller than its
        // level. For a level of size 4, both 3 and 5 are refused.
        if (gridSize != level.gridSize)
            throw CoreError("A " + difficulty + " puzzle is " + std::to_string(level.gridSize) +
                            "x" + std::to_string(level.gridSize) + ", not " +
                            std::to_string(gridSize) + "x" + std::to_string(gridSize));
        if (moves == 0)
            throw CoreError("A solved puzzle takes at least one move");
        GameResult result;
        result.game = GameKind::puzzle;
        result.difficulty = difficulty;
        result.timeSeconds = timeSeconds;
        result.moves = clampedInt(moves);
        result.parMoves = clampedInt(parMoves);
        // No clamping is needed: an 8-bit size is at most 255.
        result.extraNumber = gridSize;
        // Both move counts go in unclamped. Only `moves` has been checked against zero, so
        // puzzleScore can be given a parMoves of 0.
        result.score = puzzleScore(gridSize, moves, parMoves, timeSeconds);
        auto [stored, unlocked] = recordResult(result);
        return puzzleRecord(stored, std::move(unlocked));
    });

    onScoreCalls<protocol::PuzzleTopScores, protocol::PuzzleGameLeaderboard,
                 protocol::PuzzleGameRefreshLeaderboard, protocol::PuzzleGameResetScores>(
        registry, GameKind::puzzle, puzzleRecord);
}
