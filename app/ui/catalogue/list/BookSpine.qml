import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// One book as a spine: its colour from the book's seed, the title (and publisher) reading from
// bottom to top, half opacity when the book is not owned, and a "new" band across a book added
// this week.
Item {
    id: spine

    property string title
    property string subtitle
    property color baseColor: "#6D4C41"
    property real spineWidth: 60
    property real spineHeight: 220
    property bool owned: true
    property bool isNew: false
    readonly property real side: isNew ? 5 : 3

    signal tapped()

    width: spineWidth + 2 * side
    height: spineHeight
    opacity: owned ? 1.0 : 0.5

    Accessible.role: Accessible.Button
    Accessible.name: subtitle.length > 0 ? title + ", " + subtitle : title

    Rectangle {
        id: body
        x: spine.side
        width: spine.spineWidth
        height: spine.spineHeight
        radius: 3
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Theme.fade(spine.baseColor, 0.8) }
            GradientStop { position: 0.2; color: spine.baseColor }
            GradientStop { position: 0.9; color: Theme.fade(spine.baseColor, 0.9) }
        }
        Rectangle { // a soft shadow on the shelf side
            anchors { left: parent.right; top: parent.top; bottom: parent.bottom; topMargin: 3 }
            width: 2
            color: Qt.rgba(0, 0, 0, 0.18)
        }
        Column {
            anchors.centerIn: parent
            width: body.height - 16
            rotation: -90
            spacing: 2
            PlainLabel {
                width: parent.width
                text: spine.title
                color: Qt.rgba(1, 1, 1, 0.9)
                font.bold: true
                font.pixelSize: 12
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            PlainLabel {
                width: parent.width
                visible: spine.subtitle.length > 0
                text: spine.subtitle
                color: Qt.rgba(1, 1, 1, 0.7)
                font.pixelSize: 10
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
    Rectangle {
        objectName: "spineNewBand"
        visible: spine.isNew
        x: spine.side - 3
        y: spine.spineHeight * 0.96 - height
        width: spine.spineWidth + 6
        height: newLabel.implicitHeight + 4
        rotation: -0.1 * 180 / Math.PI
        color: "#C62828"
        PlainLabel {
            id: newLabel
            anchors.centerIn: parent
            text: Texts.tr("badge_new", Texts.language).toUpperCase()
            color: "white"
            font.pixelSize: 7
            font.weight: Font.ExtraBold
            font.letterSpacing: 0.8
            lineHeight: 1.0
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: spine.tapped()
    }
}
