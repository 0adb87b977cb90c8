import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A small fact of an edition (year, language, ISBN): an icon and a short text in a muted box.
Rectangle {
    id: chip

    property string iconName
    property string text

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8
    radius: 6
    color: Theme.fade(Theme.surfaceVariant, 0.5)
    border.width: 1
    border.color: Theme.outlineVariant

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 4
        MaterialIcon { name: chip.iconName; size: 12; color: Theme.onSurfaceVariant }
        PlainLabel {
            text: chip.text
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: Theme.onSurfaceVariant
        }
    }
}
