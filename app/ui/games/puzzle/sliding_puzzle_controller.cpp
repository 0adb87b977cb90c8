/*
 * Presents a sliding puzzle to its screen: the tiles as a list model, the board's measurements,
 * and the texts of the result. The game lists which tile stands on each cell, while the model
 * needs the cell of each tile, so every change is inverted before it reaches the views. The same
 * change handler picks the congratulation and has the dealt cover decoded early, at a width
 * computed with the same functions that give the board and tile sizes.
 */
#include "ui/games/puzzle/sliding_puzzle_controller.h"

#include "providers/games/sliding_puzzle_provider.h"
#include "ui/catalogue/covers/cover_image_item.h"

#include <QGuiApplication>
#include <QScreen>

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace vellumora {

int PuzzleTilesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(cells_.size());
}

QVariant PuzzleTilesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= cells_.size())
        return {};
    if (role == NumberRole)
        return index.row() + 1;
    if (role == CellRole)
        return cells_[index.row()];
    return {};
}

QHash<int, QByteArray> PuzzleTilesModel::roleNames() const
{
    return {{NumberRole, "number"}, {CellRole, "cell"}};
}

// For the tiles 1, 2, 3, 4, 5, 6, 7, 0, 8 the count is 8: tile 8 gets cell 8, and the 0 on cell 7
// is passed over. When tile 8 moves to cell 7, only the last row differs, so one signal is sent.
void PuzzleTilesModel::update(const QList<int>& tiles)
{
    const qsizetype count = tiles.isEmpty() ? 0 : tiles.size() - 1;
    // One row fewer than cells, as one cell holds no tile. A number absent from the list keeps -1
    // as its cell.
    QList<int> next(count, -1);
    for (qsizetype cell = 0; cell < tiles.size(); ++cell) {
        const int v = tiles[cell];
        if (v >= 1 && v <= count)
            next[v - 1] = static_cast<int>(cell);
    }
    // Another grid size changes the number of rows and resets the model; a new deal of the same
    // size only moves the tiles.
    if (next.size() != cells_.size()) {
        beginResetModel();
        cells_ = std::move(next);
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < cells_.size(); ++i) {
        if (cells_[i] == next[i])
            continue;
        cells_[i] = next[i];
        const QModelIndex at = index(static_cast<int>(i));
        // The number follows from the row and cannot change, so only the cell is announced.
        emit dataChanged(at, at, {CellRole});
    }
}

SlidingPuzzleController::SlidingPuzzleController(SlidingPuzzleProvider& game, Deps deps,
                                                 QObject* parent)
    : GameScreenController(game, std::move(deps), parent), game_(game),
      tiles_(new PuzzleTilesModel(this))
{
    tiles_->update(game_.tiles());
    // A screen opened on a finished game counts its result as drawn, so a later change does not
    // swap the congratulation.
    resultDrawn_ = game_.phase() == PuzzlePhase::complete;
    decodeCoverAhead();
}

double SlidingPuzzleController::boardSide(double width, double height)
{
    const double side = std::min(width, height);
    // 800 by 420 gives 420, and 900 by 700 gives 500. If one measure is infinite the other
    // decides; if both are, the side is 0. Negative sizes give 0 too.
    return std::isfinite(side) ? std::clamp(side, 0.0, kMaxBoardSide) : 0.0;
}

double SlidingPuzzleController::tileSize(double side, int gridSize)
{
    if (gridSize < 1)
        return 0;
    // A side of 500 with 3 tiles a row leaves 494 after two gaps, about 164.7 each. A side smaller
    // than its gaps would give a negative size, hence the lower bound of 0.
    return std::max(0.0, (side - (gridSize - 1) * kTileGap) / gridSize);
}

int SlidingPuzzleController::numberFontSize(double tile)
{
    return tile >= 60 ? 10 : 8;
}

QPointF SlidingPuzzleController::tileWindow(int number, int gridSize, double tile)
{
    if (number < 1 || gridSize < 1)
        return {};
    // Counts from 0 and relies on whole-number division: tile 5 of a 3 by 3 grid becomes 4, column
    // 1 and row 1, so with a tile of 100 its window starts at (100, 100).
    return {((number - 1) % gridSize) * tile, ((number - 1) / gridSize) * tile};
}

QString SlidingPuzzleController::phase() const
{
    switch (game_.phase()) {
    case PuzzlePhase::setup:
        break;
    case PuzzlePhase::playing:
        return QStringLiteral("playing");
    case PuzzlePhase::complete:
        return QStringLiteral("complete");
    }
    return QStringLiteral("setup");
}

int SlidingPuzzleController::gridSize() const
{
    return game_.gridSize();
}

int SlidingPuzzleController::moves() const
{
    return game_.moves();
}

int SlidingPuzzleController::parMoves() const
{
    return game_.parMoves();
}

QString SlidingPuzzleController::coverUrl() const
{
    return game_.board() ? game_.board()->coverUrl : QString();
}

QString SlidingPuzzleController::title() const
{
    return game_.board() ? game_.board()->title : QString();
}

QString SlidingPuzzleController::congratsKey() const
{
    return QStringLiteral("puzzle_congrats_%1").arg(congratsIndex_);
}

QString SlidingPuzzleController::scoreText() const
{
    const auto& score = game_.lastScore();
    return score ? score->formattedScore() : QString();
}

QString SlidingPuzzleController::timeText() const
{
    const auto& score = game_.lastScore();
    return score ? score->formattedTime() : QString();
}

QString SlidingPuzzleController::movesText() const
{
    const auto& score = game_.lastScore();
    // 24 moves on a board with a par of 20 read "24/20".
    return score ? QStringLiteral("%1/%2").arg(score->moves).arg(score->par) : QString();
}

QString SlidingPuzzleController::difficultyKey() const
{
    const auto& score = game_.lastScore();
    return score ? difficultyPrefix() + score->difficulty : QString();
}

bool SlidingPuzzleController::tap(int cell)
{
    return game_.moveTile(cell);
}

GameScreenController::DifficultyLook
SlidingPuzzleController::lookOf(const QString& difficulty) const
{
    // The first number is the tile count, one less than the grid's cells: 8 for 3 by 3, 15 for 4
    // by 4, 24 for 5 by 5.
    if (difficulty == QLatin1String("easy"))
        return {"grid_on", "#43A047", "#66BB6A", "puzzle_difficulty_tiles", 8, 3, 3};
    if (difficulty == QLatin1String("medium"))
        return {"grid_4x4", "#1E88E5", "#42A5F5", "puzzle_difficulty_tiles", 15, 4, 4};
    if (difficulty == QLatin1String("hard"))
        return {"apps", "#EF6C00", "#FFA726", "puzzle_difficulty_tiles", 24, 5, 5};
    return {"help_outline", "#9E9E9E", "#9E9E9E"};
}

void SlidingPuzzleController::gameChanged()
{
    tiles_->update(game_.tiles());
    const bool complete = game_.phase() == PuzzlePhase::complete;
    // Drawn from 0 to 4 on entering the complete phase only, so further changes leave the text as
    // it is.
    if (complete && !resultDrawn_)
        congratsIndex_ = static_cast<int>(QRandomGenerator::global()->bounded(5));
    resultDrawn_ = complete;
    decodeCoverAhead();
}

void SlidingPuzzleController::decodeCoverAhead()
{
    // Outside play the cover counts as empty, which clears the remembered one. A later deal with
    // the same cover is then asked for again.
    const QString cover = game_.phase() == PuzzlePhase::playing ? coverUrl() : QString();
    // Runs at every change of the game, so moves on the same board have to end here without a new
    // request.
    if (cover == coverAhead_)
        return;
    coverAhead_ = cover;
    // The previous cover's handle is let go before the empty check, so leaving the board gives it
    // up as well.
    coverAheadTicket_.reset();
    if (cover.isEmpty())
        return;
    // The board's picture is the largest board's n·t wide, whatever the window's size.
    const int n = gridSize();
    // The gaps are not part of the picture: 3 tiles a row give 494, 4 give 491 and 5 give 488.
    const double width = n * tileSize(boardSide(kMaxBoardSide, kMaxBoardSide), n);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the pixel ratio counts as 1.
    const int decodeWidth =
        CoverImageItem::decodeWidthFor(width, screen ? screen->devicePixelRatio() : 1.0);
    CoverImageLoader& loader = CoverImageLoader::instance();
    const CoverSource source = loader.resolve(cover);
    // A file of the covers folder decodes in a few milliseconds, less than the board takes to
    // make: done here, the first frame of the board has its cover. Anything else (a download, a
    // huge file) decodes on a worker meanwhile.
    if (!loader.decodeNow(source, decodeWidth, kCoverDecodedAtOnceBytes))
        coverAheadTicket_ = loader.request(source, decodeWidth, false, {});
}

} // namespace vellumora
