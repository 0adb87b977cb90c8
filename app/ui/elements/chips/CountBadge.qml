import QtQuick
import Vellumora.Ui

// A small count on the corner of an icon; hidden while `text` is empty ("", "12", "99+").
Rectangle {
    property string text

    objectName: "countBadge"
    visible: text.length > 0
    height: 16
    width: Math.max(height, label.implicitWidth + 8)
    radius: height / 2
    color: Theme.error
    border.width: 1.5
    border.color: Theme.dark ? Theme.surface : "white"

    Text {
        id: label
        textFormat: Text.PlainText
        objectName: "countBadgeLabel"
        anchors.centerIn: parent
        text: parent.text
        // The scheme's on-error does not always read on its error colour at this size.
        color: Theme.onColor(Theme.error)
        font.family: Theme.fontFamily
        font.pixelSize: 10
        font.weight: Font.Bold
    }
}
