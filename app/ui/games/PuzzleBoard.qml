pragma ComponentBehavior: Bound

import QtQuick
import Vellumora.Ui

// The puzzle board: a square of side S (the smaller of width and height, at most 500) holding
// tiles of t = (S − 3(n − 1)) / n with 3 px gaps. The cover is decoded once per board, scaled to
// the largest board's n·t whatever the window's size, and each tile draws its window of that one
// picture (as does the reference beside the board); a moved tile slides to its new cell.
Item {
    id: board

    required property SlidingPuzzleController controller
    readonly property int n: controller.gridSize
    readonly property real side: controller.boardSide(width, height)
    readonly property real tile: controller.tileSize(side, n)
    readonly property bool playing: controller.phase === "playing"
    // The decoded cover, for the reference picture too.
    readonly property CoverImage picture: picture
    // A tile of the picture: the tile of the largest board.
    readonly property real pictureTile: controller.tileSize(controller.boardSide(500, 500), n)

    objectName: "puzzleBoard"

    // Out of sight (it must be shown to load): drawn only through the tiles' windows.
    CoverImage {
        id: picture
        objectName: "puzzlePicture"
        width: board.n * board.pictureTile
        height: width
        opacity: 0
        coverUrl: board.controller.coverUrl
        fit: "cover"
    }

    Item {
        id: square
        objectName: "puzzleSquare"
        anchors.centerIn: parent
        width: board.side
        height: board.side

        Repeater {
            model: board.controller.tiles
            delegate: PuzzleTile {
                objectName: "puzzleTile_" + number
                gridSize: board.n
                tileSize: board.tile
                window: board.controller.tileWindow(number, board.n, board.pictureTile)
                windowSize: board.pictureTile
                numberSize: board.controller.numberFontSize(board.tile)
                picture: picture
                x: column * (board.tile + 3)
                y: row * (board.tile + 3)
                tappable: board.playing
                onTapped: board.controller.tap(cell)
            }
        }
    }
}
