import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellumora.Ui

// One choice of a few: a radio mark, a title and a line on what it means. The chosen tile takes
// the accent colour; a tap anywhere chooses it.
AbstractButton {
    id: tile

    property string title
    property string subtitle
    property bool selected: false
    property color accent: Theme.primary

    implicitHeight: Math.max(60, implicitContentHeight + topPadding + bottomPadding)
    padding: 12
    leftPadding: 8
    hoverEnabled: true
    Accessible.role: Accessible.RadioButton
    Accessible.checked: selected
    Accessible.name: title

    background: Rectangle {
        radius: 12
        color: tile.selected ? Theme.fade(tile.accent, Theme.dark ? 0.16 : 0.08)
                             : Theme.fade(Theme.onSurface, tile.hovered ? 0.05 : 0.025)
        border.width: tile.selected ? 1.5 : 1
        border.color: tile.selected ? Theme.fade(tile.accent, 0.7) : Theme.fade(Theme.onSurface, 0.12)
        Behavior on color { ColorAnimation { duration: 150 } }
    }

    contentItem: RowLayout {
        spacing: 6
        RadioButton {
            objectName: tile.objectName + "Radio"
            Layout.alignment: Qt.AlignTop
            checkable: false
            checked: tile.selected
            Material.accent: tile.accent
            onClicked: tile.clicked()
            Accessible.ignored: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: tile.title
                textFormat: Text.PlainText
                font: Theme.text.titleSmall.font
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
            Label {
                Layout.fillWidth: true
                visible: text.length > 0
                text: tile.subtitle
                textFormat: Text.PlainText
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
    }
}
