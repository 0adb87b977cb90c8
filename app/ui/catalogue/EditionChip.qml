import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A small fact of an edition: an icon and a short text on a muted ground.
Rectangle {
    id: chip

    property string iconName
    property string label

    implicitWidth: row.implicitWidth + 16
    implicitHeight: 24
    radius: 6
    color: Theme.fade(Theme.surfaceVariant, 0.5)
    border.width: 1
    border.color: Theme.fade(Theme.outlineVariant, 0.8)

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 4
        MaterialIcon { name: chip.iconName; size: 12; color: Theme.onSurfaceVariant }
        Label {
            text: chip.label
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: Theme.onSurfaceVariant
        }
    }
}
