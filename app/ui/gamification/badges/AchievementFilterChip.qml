import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// One filter of the recent achievements; the active one in amber.
AbstractButton {
    id: chip

    required property string key
    required property bool active
    property string iconName

    objectName: "achievementFilter_" + key
    implicitHeight: 28
    implicitWidth: implicitContentWidth
    padding: 0
    hoverEnabled: true

    background: Rectangle {
        radius: 14
        color: chip.active ? (Theme.dark ? Qt.rgba(1, 0.76, 0.03, 0.2) : "#FFF8E1")
                           : chip.hovered ? Theme.fade(Theme.onSurface, 0.05) : "transparent"
        border.width: 1
        // The grey border reads as an outline (3:1) on the card.
        border.color: chip.active ? "#FFC107" : Theme.fade(Theme.onSurface, 0.62)
    }
    contentItem: Row {
        leftPadding: 10
        rightPadding: 10
        spacing: 4
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: chip.iconName
            size: 14
            color: chip.active ? "#FF8F00" : Theme.onSurfaceVariant
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 12 * Theme.textScale
            font.weight: chip.active ? Font.DemiBold : Font.Normal
            color: chip.active ? (Theme.dark ? "#FFD54F" : "#A63A00") : Theme.onSurfaceVariant
        }
    }
}
