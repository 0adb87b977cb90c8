import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One filter of the network list; the chosen one fills with the primary colour.
AbstractButton {
    id: chip

    property string iconName
    property bool selected: false

    implicitHeight: 34
    implicitWidth: row.implicitWidth + leftPadding + rightPadding
    leftPadding: 12
    rightPadding: 14
    hoverEnabled: true
    Accessible.role: Accessible.RadioButton
    Accessible.checked: selected

    background: Rectangle {
        radius: 17
        color: chip.selected ? Theme.primary
                             : chip.hovered ? Theme.fade(Theme.onSurface, 0.06) : Theme.card.background
        border.width: chip.selected ? 0 : 1
        // The minimal and dark themes fix their outlines; the default one reads 3:1.
        property bool colorsByDesign: Theme.style !== "default"
        border.color: Theme.outlinedButton.borderColor
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    contentItem: RowLayout {
        id: row
        spacing: 6
        MaterialIcon {
            name: chip.iconName
            size: 16
            color: chip.selected ? Theme.onColor(Theme.primary) : Theme.onSurfaceVariant
        }
        PlainLabel {
            text: chip.text
            font: Theme.text.labelLarge.font
            color: chip.selected ? Theme.onColor(Theme.primary) : Theme.onSurface
        }
    }
}
