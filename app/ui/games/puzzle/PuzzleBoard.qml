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
    readonly property int numberSize: controller.numberFontSize(tile)
    readonly property bool pictureMissing: picture.status === CoverImage.Null
                                           || picture.status === CoverImage.Error
    // The theme's subtle shadow as three rings that fade outwards over its blur, worked out once
    // for every tile.
    readonly property var shadow: Theme.design.subtleShadow
    readonly property color ringColor: Theme.fade(shadow.color, shadow.color.a / 3)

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
                numberSize: board.numberSize
                picture: picture
                pictureMissing: board.pictureMissing
                ringGrow0: board.shadow.spread + board.shadow.blur / 6
                ringGrow1: board.shadow.spread + board.shadow.blur * 2 / 6
                ringGrow2: board.shadow.spread + board.shadow.blur * 3 / 6
                ringOffset: Qt.point(board.shadow.offsetX, board.shadow.offsetY)
                ringColor: board.ringColor
                x: column * (board.tile + 3)
                y: row * (board.tile + 3)
                onTapped: board.controller.tap(cell)
            }
        }
        // One hand for every tile: a press on a tile (not the gaps between) taps its cell.
        MouseArea {
            anchors.fill: parent
            enabled: board.playing
            onClicked: mouse => {
                const step = board.tile + 3;
                const column = Math.floor(mouse.x / step);
                const row = Math.floor(mouse.y / step);
                if (mouse.x - column * step < board.tile && mouse.y - row * step < board.tile
                        && column < board.n && row < board.n)
                    board.controller.tap(row * board.n + column);
            }
        }
    }
}
