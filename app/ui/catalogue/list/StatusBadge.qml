import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// A book's reading status on its cover: the label in white on the status colour (or the
// fallback colour for a status outside the list in use). Tappable only when it has an action.
Rectangle {
    id: badge

    property var badgeInfo: ({})
    property color fallbackColor: "black"
    property bool tappable: false
    property real cornerRadius: 4

    signal tapped()

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 6
    radius: cornerRadius
    color: Theme.fade(badgeInfo.known ? badgeInfo.color : fallbackColor, 0.85)

    PlainLabel {
        id: label
        anchors.centerIn: parent
        text: badge.badgeInfo.label || ""
        color: "white"
        font.bold: true
        font.pixelSize: 10
    }
    MouseArea {
        anchors.fill: parent
        enabled: badge.tappable
        cursorShape: Qt.PointingHandCursor
        onClicked: badge.tapped()
    }
}
