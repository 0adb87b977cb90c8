import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A chip with an optional leading icon and a close control that asks for its removal.
Rectangle {
    id: chip

    property string iconName
    property string text
    property string tooltip
    property color accent: Theme.primary
    // What the close control says it does.
    property string removeLabel: Texts.tr("delete", Texts.language)

    signal removeClicked()

    implicitHeight: 34
    implicitWidth: row.implicitWidth + 20
    radius: 17
    color: Theme.fade(accent, 0.1)
    border.width: 1
    border.color: Theme.fade(accent, 0.3)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    HoverHandler { id: hover }
    PlainToolTip {
        text: chip.tooltip
        visible: chip.tooltip.length > 0 && chip.tooltip !== chip.text && hover.hovered
    }

    RowLayout {
        id: row
        anchors { verticalCenter: parent.verticalCenter; left: parent.left; leftMargin: 12 }
        spacing: 6
        MaterialIcon {
            visible: chip.iconName.length > 0
            name: chip.iconName
            size: 16
            color: chip.accent
        }
        PlainLabel {
            text: chip.text
            font: Theme.text.labelLarge.font
            color: Theme.onSurface
        }
        AbstractButton {
            id: remove
            objectName: "chipRemove"
            implicitWidth: 20
            implicitHeight: 20
            hoverEnabled: true
            Accessible.name: chip.removeLabel
            PlainToolTip {
                text: chip.removeLabel
                visible: remove.hovered
            }
            onClicked: chip.removeClicked()
            contentItem: MaterialIcon {
                name: "cancel"
                size: 18
                color: Theme.fade(Theme.onSurface, 0.55)
            }
        }
    }
}
