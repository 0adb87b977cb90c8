/*
 * Plays a sliding puzzle on top of GameState: the core deals the board and keeps the scores, while
 * the moves are made here on a local copy of the tiles. dealGame() fills that copy, moveTile()
 * changes it until it is solved and then starts finishGame(), and recordGame() sends the totals of
 * the same deal to the core. The score and leaderboard methods await core records and convert them
 * to the game models.
 */
#include "providers/games/sliding_puzzle_provider.h"

#include "providers/games/game_core_rows.h"
#include "services/bridge/ffi_service.h"
#include "utils/async/detached.h"

#include <QPointer>

namespace vellumora {

SlidingPuzzleProvider::SlidingPuzzleProvider(FfiService& ffi, Deps deps, QObject* parent)
    : GameState(QStringLiteral("SlidingPuzzleProvider"), std::move(deps), parent), ffi_(ffi)
{
}

SlidingPuzzleProvider::~SlidingPuzzleProvider() = default;

PuzzlePhase SlidingPuzzleProvider::phase() const
{
    switch (stage()) {
    case Stage::Setup:
        break;
    case Stage::Playing:
        return PuzzlePhase::playing;
    case Stage::Complete:
        return PuzzlePhase::complete;
    }
    return PuzzlePhase::setup;
}

QCoro::Task<QStringList> SlidingPuzzleProvider::fetchDifficulties()
{
    return ffi_.getPuzzleDifficulties();
}

QCoro::Task<bool> SlidingPuzzleProvider::dealGame(QString difficulty, Ticket ticket)
{
    // The provider may be destroyed while the core deals, so this guard is tested before any
    // member is touched again.
    QPointer<SlidingPuzzleProvider> self(this);
    QCoro::Task<protocol::CorePuzzleBoard> dealing = ffi_.setupPuzzle(difficulty);
    const protocol::CorePuzzleBoard record = co_await std::move(dealing);
    if (!self)
        co_return false;
    PuzzleBoard board = PuzzleBoard::fromCore(record);
    // Runs before any member is written, so a board that fails the check leaves the previous tiles
    // and counters as they were.
    board.check();
    // An answer whose ticket is no longer current is dropped, so a late deal cannot overwrite
    // newer state.
    if (!isCurrent(ticket))
        co_return false;
    tiles_ = board.tiles;
    emptyIndex_ = board.emptyIndex;
    gridSize_ = board.gridSize;
    parMoves_ = board.parMoves;
    moves_ = 0;
    // Kept for recordGame(), so the result is sent under the difficulty that was actually dealt.
    dealtDifficulty_ = difficulty;
    board_ = std::move(board);
    co_return true;
}

void SlidingPuzzleProvider::clearGame()
{
    // Grid size, par and difficulty keep their last values; the next successful deal overwrites
    // them.
    board_.reset();
    tiles_.clear();
    emptyIndex_ = 0;
    moves_ = 0;
}

bool SlidingPuzzleProvider::isAdjacentToEmpty(int index) const
{
    return puzzleCellsAdjacent(index, emptyIndex_, gridSize_);
}

bool SlidingPuzzleProvider::moveTile(int index)
{
    // The bounds are tested here because tiles_ is indexed below without further checks.
    if (phase() != PuzzlePhase::playing || index < 0 || index >= tiles_.size() ||
        !isAdjacentToEmpty(index))
        return false;
    // Both writes rely on the old gap index, so emptyIndex_ moves last. On a 3x3 grid with the gap
    // at 8, moving index 5 copies tiles_[5] to tiles_[8], puts 0 at 5 and makes 5 the gap.
    tiles_[emptyIndex_] = tiles_[index];
    tiles_[index] = 0;
    emptyIndex_ = index;
    ++moves_;
    // Announced before the solved test, so listeners hear of the last move before finishing
    // starts.
    notify();
    if (puzzleTilesSolved(tiles_))
        runDetached(finishGame());
    return true;
}

QCoro::Task<PuzzleScore> SlidingPuzzleProvider::recordGame()
{
    QCoro::Task<protocol::CorePuzzleScore> recording =
        ffi_.finishPuzzle(dealtDifficulty_, gridSize_, moves_, parMoves_, elapsedSeconds());
    const protocol::CorePuzzleScore record = co_await std::move(recording);
    co_return PuzzleScore::fromCore(record, true);
}

QCoro::Task<QList<PuzzleScore>> SlidingPuzzleProvider::fetchTopScores()
{
    QCoro::Task<std::vector<protocol::CorePuzzleScore>> loading = ffi_.getPuzzleTopScores();
    const std::vector<protocol::CorePuzzleScore> records = co_await std::move(loading);
    co_return gameTopScores<PuzzleScore>(records);
}

QCoro::Task<QList<GameLeaderboardEntry>> SlidingPuzzleProvider::fetchCachedBoard()
{
    QCoro::Task<std::vector<protocol::CorePuzzleLeaderboardEntry>> loading =
        ffi_.getPuzzleLeaderboard();
    std::vector<protocol::CorePuzzleLeaderboardEntry> records = co_await std::move(loading);
    QCoro::Task<QList<GameLeaderboardEntry>> converting = gameBoardConverted(std::move(records));
    co_return co_await std::move(converting);
}

QCoro::Task<QList<GameLeaderboardEntry>> SlidingPuzzleProvider::fetchRebuiltBoard()
{
    QCoro::Task<std::vector<protocol::CorePuzzleLeaderboardEntry>> rebuilding =
        ffi_.refreshPuzzleLeaderboard();
    std::vector<protocol::CorePuzzleLeaderboardEntry> records = co_await std::move(rebuilding);
    QCoro::Task<QList<GameLeaderboardEntry>> converting = gameBoardConverted(std::move(records));
    co_return co_await std::move(converting);
}

QCoro::Task<void> SlidingPuzzleProvider::resetCoreScores()
{
    return ffi_.resetPuzzleScoresOrThrow();
}

} // namespace vellumora
