import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// A book's reading status on its cover: the label in white on the status colour (or the
// fallback colour for a status outside the list in use), in a shade deep enough for the white
// label to read with the cover showing through. Tappable only when it has an action.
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
    // Judged against a light grey rather than white: the cover shows through the badge's 15 %.
    color: Theme.fade(Theme.readableOn(badgeInfo.known ? badgeInfo.color : fallbackColor,
                                       "#E0E0E0"), 0.85)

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
