import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The catalogue a record comes from ("INV", "BNF", "GB", "OL"): white on its colour over a cover,
// or its colour on a light tint in a list.
Rectangle {
    id: badge

    property string label
    property color badgeColor
    property bool solid: false

    objectName: "sourceBadge"
    implicitWidth: text.implicitWidth + 10
    implicitHeight: 18
    radius: 4
    color: solid ? badgeColor : Theme.fade(badgeColor, 0.1)
    border.width: solid ? 0 : 1
    border.color: Theme.fade(badgeColor, 0.5)

    PlainLabel {
        id: text
        anchors.centerIn: parent
        text: badge.label
        font.pixelSize: 10
        font.bold: true
        color: badge.solid ? "white" : badge.badgeColor
    }
}
