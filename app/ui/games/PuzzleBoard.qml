pragma ComponentBehavior: Bound

import QtQuick
import Vellumora.Ui

// The puzzle board: a square of side S (the smaller of width and height, at most 500) holding
// tiles of t = (S − 3(n − 1)) / n with 3 px gaps. The cover is decoded once, scaled to n·t, and
// each tile shows its window of that one picture; a moved tile slides to its new cell.
Item {
    id: board

    required property SlidingPuzzleController controller
    readonly property int n: controller.gridSize
    readonly property real side: controller.boardSide(width, height)
    readonly property real tile: controller.tileSize(side, n)
    readonly property bool playing: controller.phase === "playing"

    objectName: "puzzleBoard"

    Item {
        id: square
        objectName: "puzzleSquare"
        anchors.centerIn: parent
        width: board.side
        height: board.side

        // The one decoded picture every tile takes its window from; drawn only through them.
        CachedBookCover {
            id: picture
            objectName: "puzzlePicture"
            width: board.n * board.tile
            height: width
            coverUrl: board.controller.coverUrl
            fit: "cover"
            placeholder: null
            errorView: null
        }

        Repeater {
            model: board.controller.tiles
            delegate: PuzzleTile {
                objectName: "puzzleTile_" + number
                gridSize: board.n
                tileSize: board.tile
                window: board.controller.tileWindow(number, board.n, board.tile)
                numberSize: board.controller.numberFontSize(board.tile)
                picture: picture
                pictureReady: picture.loaded
                x: (cell % board.n) * (board.tile + 3)
                y: Math.floor(cell / board.n) * (board.tile + 3)
                tappable: board.playing
                onTapped: board.controller.tap(cell)
            }
        }
    }
}
