import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One difficulty of the memory or puzzle setup: its icon in a rounded square, its name and fixed
// caption, a large faded copy of the icon in the corner. The chosen one is filled with its
// gradient, white and ticked; the change animates.
AbstractButton {
    id: card

    property color accent
    property color accentLight
    property string iconName
    property string title
    property string subtitle
    property bool selected: false

    implicitHeight: 76
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    checkable: true
    checked: selected
    Accessible.name: title

    background: Item {
        ThemeShadow {
            anchors.fill: face
            kind: "subtleShadow"
            cornerRadius: 16
            opacity: card.selected ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
        }
        Rectangle {
            id: face
            anchors.fill: parent
            radius: 16
            clip: true
            border.width: card.selected ? 0 : 1
            border.color: Theme.fade(card.accent, Theme.dark ? 0.20 : 0.15)
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop {
                    position: 0
                    color: card.selected ? card.accent
                                         : (Theme.dark ? Theme.card.background : "#FFFFFF")
                    Behavior on color { ColorAnimation { duration: 250; easing.type: Easing.OutCubic } }
                }
                GradientStop {
                    position: 1
                    color: card.selected ? card.accentLight
                                         : (Theme.dark ? Theme.card.background
                                                       : Theme.fade(card.accent, 0.04))
                    Behavior on color { ColorAnimation { duration: 250; easing.type: Easing.OutCubic } }
                }
            }
            MaterialIcon {
                x: parent.width - width * 0.75
                y: parent.height - height * 0.7
                name: card.iconName
                size: 72
                color: card.selected ? Qt.rgba(1, 1, 1, 0.16) : Theme.fade(card.accent, 0.08)
            }
        }
    }
    contentItem: RowLayout {
        spacing: 14
        Rectangle {
            Layout.leftMargin: 14
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            radius: 12
            color: card.selected ? Qt.rgba(1, 1, 1, 0.22) : Theme.fade(card.accent, 0.12)
            MaterialIcon {
                anchors.centerIn: parent
                name: card.iconName
                size: 24
                color: card.selected ? "white" : card.accent
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                Layout.fillWidth: true
                text: card.title
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: Font.Bold
                color: card.selected ? "white" : Theme.onSurface
                elide: Text.ElideRight
            }
            PlainLabel {
                Layout.fillWidth: true
                visible: card.subtitle.length > 0
                text: card.subtitle
                font: Theme.text.bodySmall.font
                color: card.selected ? Qt.rgba(1, 1, 1, 0.8) : Theme.onSurfaceVariant
            }
        }
        Rectangle {
            Layout.rightMargin: 14
            visible: card.selected
            Layout.preferredWidth: 26
            Layout.preferredHeight: 26
            radius: 13
            color: Qt.rgba(1, 1, 1, 0.25)
            MaterialIcon {
                anchors.centerIn: parent
                name: "check"
                size: 18
                color: "white"
            }
        }
    }
}
