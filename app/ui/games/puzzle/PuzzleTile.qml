import QtQuick
import Vellumora.Ui

// One tile: the t × t window of the board's picture at its home cell, its number on a dark plate
// in the corner, rounded corners and a faint shadow; an image box when the cover cannot be shown.
// It slides to a new cell in 150 ms. A board holds up to 24 of them, made at once: every item and
// binding here counts, so the shadow is three plain rings worked out by the board and the icon is
// made only when there is no cover.
Item {
    id: tile

    required property int number
    // The cell it stands on (row-major).
    required property int cell
    property int gridSize: 3
    property real tileSize: 0
    property CoverImage picture
    // The cover could not be had (not while it loads): the image icon shows.
    property bool pictureMissing: false
    // Its window in the picture: the top-left corner and the side; and the number's type size.
    property point window
    property real windowSize: tileSize
    property int numberSize: 10
    // The shadow's rings, inner to outer: how far each grows past the tile, their offset and tint.
    property real ringGrow0: 0
    property real ringGrow1: 0
    property real ringGrow2: 0
    property point ringOffset
    property color ringColor: "transparent"

    signal tapped()

    // Read by its number, as it shows; a press moves it where it can go.
    Accessible.role: Accessible.Button
    Accessible.name: String(number)
    Accessible.onPressAction: tapped()

    // Its place in cells; the board sets x and y from it. A move slides it, while a new board
    // size (the first layout, a resized window) places it at once.
    property real column: cell % gridSize
    property real row: Math.floor(cell / gridSize)

    width: tileSize
    height: tileSize
    Behavior on column { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
    Behavior on row { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

    ShadowRing { grow: tile.ringGrow0 }
    ShadowRing { grow: tile.ringGrow1 }
    ShadowRing { grow: tile.ringGrow2 }
    Rectangle {
        anchors.fill: parent
        visible: !pictureWindow.ready
        radius: 4
        color: Theme.dark ? "#374151" : "#E0E0E0"
    }
    CoverWindow {
        id: pictureWindow
        objectName: "puzzleTileWindow"
        anchors.fill: parent
        visible: ready
        source: tile.picture
        window: Qt.rect(tile.window.x, tile.window.y, tile.windowSize, tile.windowSize)
        radius: 4
    }
    Loader {
        anchors.centerIn: parent
        active: tile.pictureMissing && !pictureWindow.ready
        sourceComponent: MaterialIcon {
            name: "image"
            size: 32
            color: "#9E9E9E"
        }
    }
    Rectangle {
        x: 2
        y: 2
        width: numberText.implicitWidth + 8
        height: numberText.implicitHeight + 2
        radius: 3
        color: Qt.rgba(0, 0, 0, 0.5)
        Text {
            id: numberText
            objectName: "puzzleTileNumber"
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: String(tile.number)
            font.family: Theme.fontFamily
            font.pixelSize: tile.numberSize
            font.weight: Font.DemiBold
            color: Qt.rgba(1, 1, 1, 0.9)
        }
    }

    component ShadowRing: Rectangle {
        required property real grow
        x: tile.ringOffset.x - grow
        y: tile.ringOffset.y - grow
        width: tile.width + 2 * grow
        height: tile.height + 2 * grow
        radius: 4 + grow
        color: tile.ringColor
    }
}
