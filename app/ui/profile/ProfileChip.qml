import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A small figure under the library's name: an icon and a text, with an optional tooltip.
Rectangle {
    id: chip

    property string iconName
    property string text
    property string accessibleName
    property string tooltip

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 32
    radius: 16
    color: Theme.fade(Theme.primary, Theme.dark ? 0.2 : 0.08)
    Accessible.role: Accessible.StaticText
    Accessible.name: accessibleName

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 6
        MaterialIcon { name: chip.iconName; size: 16; color: Theme.primary }
        PlainLabel {
            text: chip.text
            font: Theme.text.labelLarge.font
            color: Theme.onSurface
        }
    }
    HoverHandler { id: hover }
    PlainToolTip {
        text: chip.tooltip
        visible: hover.hovered && chip.tooltip.length > 0
    }
}
