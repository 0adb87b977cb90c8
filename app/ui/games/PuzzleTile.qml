import QtQuick
import Vellumora.Ui

// One tile: the t × t window of the board's picture at its home cell, its number on a dark plate
// in the corner, rounded corners and a faint shadow; an image box when the cover cannot be shown.
// It slides to a new cell in 150 ms.
Item {
    id: tile

    required property int number
    // The cell it stands on (row-major).
    required property int cell
    property int gridSize: 3
    property real tileSize: 0
    property CoverImage picture
    property bool tappable: false
    // Its window in the picture: the top-left corner and the side; and the number's type size.
    property point window
    property real windowSize: tileSize
    property int numberSize: 10

    signal tapped()

    // Its place in cells; the board sets x and y from it. A move slides it, while a new board
    // size (the first layout, a resized window) places it at once.
    property real column: cell % gridSize
    property real row: Math.floor(cell / gridSize)

    width: tileSize
    height: tileSize
    Behavior on column { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
    Behavior on row { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

    ThemeShadow {
        anchors.fill: parent
        kind: "subtleShadow"
        cornerRadius: 4
        // Up to 24 shadows show at once: fewer rings draw faster.
        layers: 3
    }
    Rectangle {
        id: face
        anchors.fill: parent
        radius: 4
        color: pictureWindow.ready ? "transparent" : Theme.dark ? "#374151" : "#E0E0E0"
        clip: true

        CoverWindow {
            id: pictureWindow
            objectName: "puzzleTileWindow"
            anchors.fill: parent
            visible: ready
            source: tile.picture
            window: Qt.rect(tile.window.x, tile.window.y, tile.windowSize, tile.windowSize)
            radius: 4
        }
        MaterialIcon {
            anchors.centerIn: parent
            visible: !pictureWindow.ready
            name: "image"
            size: 32
            color: "#9E9E9E"
        }
        Rectangle {
            x: 2
            y: 2
            width: numberText.implicitWidth + 8
            height: numberText.implicitHeight + 2
            radius: 3
            color: Qt.rgba(0, 0, 0, 0.5)
            PlainLabel {
                id: numberText
                objectName: "puzzleTileNumber"
                anchors.centerIn: parent
                text: String(tile.number)
                font.family: Theme.fontFamily
                font.pixelSize: tile.numberSize
                font.weight: Font.DemiBold
                color: Qt.rgba(1, 1, 1, 0.9)
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: tile.tappable
        onClicked: tile.tapped()
    }
}
