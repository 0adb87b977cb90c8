import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One entry of the drawer, tinted when the location is under it.
ItemDelegate {
    id: row

    required property var entry
    property string trailingIcon
    property real indent: 0

    objectName: "drawerItem_" + entry.route.substring(1)
    Layout.fillWidth: true
    Layout.leftMargin: 12
    Layout.rightMargin: 12
    leftPadding: 16 + indent
    height: 48
    Accessible.selected: entry.highlighted

    background: Rectangle {
        radius: 8
        color: row.entry.highlighted ? Theme.fade(Theme.primary, 0.08)
             : row.hovered ? Theme.fade(Theme.onSurface, 0.05) : "transparent"
    }
    contentItem: RowLayout {
        spacing: 16
        MaterialIcon {
            name: row.entry.icon
            color: row.entry.highlighted ? Theme.primary : Theme.onSurfaceVariant
        }
        PlainLabel {
            Layout.fillWidth: true
            text: Texts.tr(row.entry.labelKey, Texts.language)
            font.family: Theme.fontFamily
            font.pixelSize: 14 * Theme.textScale
            font.weight: row.entry.highlighted ? Font.DemiBold : Font.Normal
            color: row.entry.highlighted ? Theme.primary : Theme.onSurface
            elide: Text.ElideRight
        }
        MaterialIcon {
            visible: row.trailingIcon.length > 0
            name: row.trailingIcon
            size: 20
            color: Theme.onSurfaceVariant
        }
    }
}
