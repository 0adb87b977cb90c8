import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One game of the hub: its icon on a tinted square, its name and a line about it, a chevron.
AbstractButton {
    id: card

    property string iconName
    property string title
    property string subtitle

    implicitHeight: row.implicitHeight + 32
    hoverEnabled: true
    padding: 16
    Accessible.name: title

    background: Rectangle {
        radius: 16
        color: card.down ? Theme.fade(Theme.primary, 0.10)
             : card.hovered ? Theme.fade(Theme.primary, 0.05) : Theme.card.background
        border.width: 1
        border.color: Theme.fade(Theme.primary, 0.2)
    }
    contentItem: RowLayout {
        id: row
        spacing: 16
        Rectangle {
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            radius: 12
            color: Theme.fade(Theme.primary, 0.10)
            MaterialIcon {
                anchors.centerIn: parent
                name: card.iconName
                size: 26
                color: Theme.primary
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                Layout.fillWidth: true
                text: card.title
                font: Theme.text.titleMedium.font
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
            PlainLabel {
                Layout.fillWidth: true
                text: card.subtitle
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
        MaterialIcon {
            name: "chevron_right"
            size: 24
            color: Theme.onSurfaceVariant
        }
    }
}
