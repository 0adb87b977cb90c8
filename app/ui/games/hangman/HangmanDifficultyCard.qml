import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One difficulty of the setup view: its icon in its colour, its name and what it means; the
// chosen one is outlined in its colour, raised and ticked.
AbstractButton {
    id: card

    property color accent
    property string iconName
    property string title
    property string description
    property bool selected: false

    implicitHeight: row.implicitHeight + 28
    padding: 14
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    checkable: true
    checked: selected
    Accessible.name: title

    background: Item {
        ThemeShadow {
            anchors.fill: face
            kind: "subtleShadow"
            cornerRadius: 14
            visible: card.selected
        }
        Rectangle {
            id: face
            anchors.fill: parent
            radius: 14
            color: card.hovered && !card.selected ? Theme.fade(card.accent, 0.05) : Theme.card.background
            border.width: card.selected ? 2 : 1
            border.color: card.selected ? card.accent : Theme.fade(Theme.outline, 0.2)
        }
    }
    contentItem: RowLayout {
        id: row
        spacing: 14
        Rectangle {
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            radius: 12
            color: Theme.fade(card.accent, 0.12)
            MaterialIcon {
                anchors.centerIn: parent
                name: card.iconName
                size: 24
                color: card.accent
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                Layout.fillWidth: true
                text: card.title
                font: Theme.text.titleSmall.font
                color: card.selected ? card.accent : Theme.onSurface
            }
            PlainLabel {
                Layout.fillWidth: true
                text: card.description
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
        MaterialIcon {
            visible: card.selected
            name: "check_circle"
            size: 22
            color: card.accent
        }
    }
}
