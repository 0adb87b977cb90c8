import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The cover drawn for a book without a picture: its title on a colour that stays the same for
// the same book.
Rectangle {
    id: cover

    property string title
    property string author
    property int seed: 0
    property bool showIcon: true
    readonly property var palette: ["#1565C0", "#C62828", "#2E7D32", "#6A1B9A", "#EF6C00",
                                    "#00695C", "#283593", "#4E342E"]
    readonly property color base: palette[Math.abs(seed) % palette.length]

    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: cover.base }
        GradientStop { position: 1; color: Qt.darker(cover.base, 1.35) }
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 24
        spacing: 4

        Label {
            width: parent.width
            text: cover.title
            color: "white"
            font.bold: true
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        Label {
            width: parent.width
            visible: cover.author.length > 0
            text: cover.author
            color: Qt.rgba(1, 1, 1, 0.7)
            font.italic: true
            font.pixelSize: 12
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
        MaterialIcon {
            visible: cover.showIcon
            anchors.horizontalCenter: parent.horizontalCenter
            name: "menu_book"
            size: 32
            color: Qt.rgba(1, 1, 1, 0.2)
        }
    }
}
