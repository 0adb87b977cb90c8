import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellumora.Ui

// A switch on a tile with an icon, a label and a second line; a tap anywhere toggles it. While
// on, the tile takes its accent colour.
AbstractButton {
    id: tile

    property color accent: Theme.primary
    property string iconOn
    property string iconOff
    property string label
    property string helper
    property bool value

    signal toggledTo(bool value)

    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    topPadding: 12
    bottomPadding: 12
    leftPadding: 14
    rightPadding: 8
    onClicked: toggledTo(!value)
    Accessible.role: Accessible.CheckBox
    Accessible.checked: value
    Accessible.name: label

    background: Rectangle {
        radius: 12
        color: tile.value ? Theme.fade(tile.accent, 0.08) : "transparent"
        border.width: 1
        border.color: tile.value ? Theme.fade(tile.accent, 0.4) : Theme.divider.color
        Behavior on color { ColorAnimation { duration: 200 } }
        Behavior on border.color { ColorAnimation { duration: 200 } }
    }
    contentItem: RowLayout {
        spacing: 12
        MaterialIcon {
            name: tile.value ? tile.iconOn : tile.iconOff
            size: 22
            color: tile.value ? tile.accent : Theme.onSurfaceVariant
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                Layout.fillWidth: true
                text: tile.label
                font: Theme.text.titleSmall.font
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
            PlainLabel {
                Layout.fillWidth: true
                text: tile.helper
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
        Switch {
            objectName: tile.objectName + "Switch"
            checked: tile.value
            Material.accent: tile.accent
            onToggled: tile.toggledTo(checked)
        }
    }
}
