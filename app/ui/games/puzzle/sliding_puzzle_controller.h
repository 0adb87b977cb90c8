#pragma once

#include "services/covers/cover_image_loader.h"
#include "ui/games/games_hub/game_screen_controller.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointF>

namespace vellumora {

class SlidingPuzzleProvider;

// The puzzle's tiles, one row per tile number (1 … n² − 1) with the cell it stands on. A move
// changes one row's cell in place, so the tile keeps its element and slides.
class PuzzleTilesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the puzzle screen")

public:
    enum Role { NumberRole = Qt::UserRole + 1, CellRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void update(const QList<int>& tiles);

private:
    // cells_[v − 1]: the cell of tile v.
    QList<int> cells_;
};

// The sliding puzzle screen ("/sliding-puzzle"): setup with the difficulty cards, the board beside
// or above its reference image with time, moves and par, and the result with its score card.
class SlidingPuzzleController : public GameScreenController
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    Q_PROPERTY(vellumora::PuzzleTilesModel* tiles READ tiles CONSTANT)
    Q_PROPERTY(int gridSize READ gridSize NOTIFY changed)
    Q_PROPERTY(int moves READ moves NOTIFY changed)
    Q_PROPERTY(int parMoves READ parMoves NOTIFY changed)
    // The board's cover and book title (outside text); "" without a board.
    Q_PROPERTY(QString coverUrl READ coverUrl NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // The result.
    Q_PROPERTY(QString congratsKey READ congratsKey NOTIFY changed)
    Q_PROPERTY(QString scoreText READ scoreText NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(QString movesText READ movesText NOTIFY changed)
    // The translation key of the last game's difficulty.
    Q_PROPERTY(QString difficultyKey READ difficultyKey NOTIFY changed)

public:
    static constexpr double kMaxBoardSide = 500;
    static constexpr double kTileGap = 3;
    static constexpr double kSideBySideAbove = 600;
    // A dealt cover file up to this size decodes as the deal arrives, on the interface thread.
    static constexpr qint64 kCoverDecodedAtOnceBytes = 8 * 1024 * 1024;

    SlidingPuzzleController(SlidingPuzzleProvider& game, Deps deps, QObject* parent = nullptr);

    // The board's side: the smaller of width and height, within 0 … 500.
    Q_INVOKABLE static double boardSide(double width, double height);
    // t = (side − 3(n − 1)) / n; 0 for n below 1.
    Q_INVOKABLE static double tileSize(double side, int gridSize);
    // 10 from a tile of 60 up, else 8.
    Q_INVOKABLE static int numberFontSize(double tile);
    Q_INVOKABLE static bool sideBySide(double width) { return width > kSideBySideAbove; }
    // The top-left corner of tile v's window in the cover scaled to n·t: its home cell times t.
    Q_INVOKABLE static QPointF tileWindow(int number, int gridSize, double tile);

    QString phase() const override;
    PuzzleTilesModel* tiles() const { return tiles_; }
    int gridSize() const;
    int moves() const;
    int parMoves() const;
    QString coverUrl() const;
    QString title() const;
    QString congratsKey() const;
    QString scoreText() const;
    QString timeText() const;
    QString movesText() const;
    QString difficultyKey() const;

    // A tap on the tile standing on `cell`: moves it while playing.
    Q_INVOKABLE bool tap(int cell);

protected:
    DifficultyLook lookOf(const QString& difficulty) const override;
    QString difficultyPrefix() const override { return QStringLiteral("sliding_puzzle_"); }
    void gameChanged() override;

private:
    void decodeCoverAhead();

    SlidingPuzzleProvider& game_;
    PuzzleTilesModel* tiles_;
    // The dealt board's cover, asked for as the deal arrives at the size the board will ask, so
    // that it decodes while the board is being made and the first frame has it.
    QString coverAhead_;
    CoverImageLoader::Handle coverAheadTicket_;
    // Drawn once per result, so the title stays while the score arrives.
    int congratsIndex_ = 0;
    bool resultDrawn_ = false;
};

} // namespace vellumora
