#pragma once

#include "models/games/sliding_puzzle.h"
#include "providers/games/game_state.h"

#include <QList>

#include <optional>

namespace vellumora {

class FfiService;

// The sliding puzzle: the core deals a square board cut from one of the library's covers, the
// player slides tiles that touch the gap into it until every tile is home and the gap is last.
// There is no move limit; par is shown and sent to the core only.
//
// A board is checked before it is played (grid of at least 2, the tiles a permutation with the 0
// at the gap): a board that is not so fails the start with its text.
class SlidingPuzzleProvider : public GameState<PuzzleScore>
{
public:
    SlidingPuzzleProvider(FfiService& ffi, Deps deps, QObject* parent = nullptr);
    ~SlidingPuzzleProvider() override;

    PuzzlePhase phase() const;
    const std::optional<PuzzleBoard>& board() const { return board_; }
    const QList<int>& tiles() const { return tiles_; }
    int emptyIndex() const { return emptyIndex_; }
    int moves() const { return moves_; }
    int gridSize() const { return gridSize_; }
    int parMoves() const { return parMoves_; }

    // Slides the tile at `index` into the gap; true when it moved.
    bool moveTile(int index);
    bool isAdjacentToEmpty(int index) const;

protected:
    QCoro::Task<QStringList> fetchDifficulties() override;
    QCoro::Task<bool> dealGame(QString difficulty, Ticket ticket) override;
    void clearGame() override;
    QCoro::Task<QList<GameLeaderboardEntry>> fetchCachedBoard() override;
    QCoro::Task<QList<GameLeaderboardEntry>> fetchRebuiltBoard() override;
    QCoro::Task<void> resetCoreScores() override;
    QCoro::Task<PuzzleScore> recordGame() override;
    QCoro::Task<QList<PuzzleScore>> fetchTopScores() override;

private:
    FfiService& ffi_;
    std::optional<PuzzleBoard> board_;
    QList<int> tiles_;
    int emptyIndex_ = 0;
    int moves_ = 0;
    int gridSize_ = 3;
    int parMoves_ = 120;
    QString dealtDifficulty_;
};

} // namespace vellumora
