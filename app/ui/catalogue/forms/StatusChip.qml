import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A reading or inventory status to choose: icon and label, filled in the status's colour while
// selected.
AbstractButton {
    id: chip

    required property var option

    objectName: "statusChip_" + option.value
    implicitHeight: 36
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    leftPadding: 12
    rightPadding: 12
    checkable: false
    Accessible.role: Accessible.Button
    Accessible.checked: option.selected
    Accessible.name: option.label

    background: Rectangle {
        radius: 20
        color: chip.option.selected ? Theme.fade(chip.option.color, 0.12) : "transparent"
        border.width: chip.option.selected ? 1.5 : 1
        // Unselected, the minimal and dark themes' divider colour; the default theme leaves
        // that to us, and its outlined buttons' outline reads.
        border.color: chip.option.selected ? chip.option.color
                    : Theme.style === "default" ? Theme.outlinedButton.borderColor
                                                : Theme.divider.color
        property bool colorsByDesign: chip.option.selected || Theme.style !== "default"
        Behavior on color { ColorAnimation { duration: 200 } }
    }
    contentItem: RowLayout {
        spacing: 6
        MaterialIcon {
            name: chip.option.icon
            size: 18
            color: chip.option.selected ? chip.option.color : Theme.onSurfaceVariant
        }
        PlainLabel {
            text: chip.option.label
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: chip.option.selected ? Font.DemiBold : Font.Normal
            color: chip.option.selected ? chip.option.color : Theme.onSurface
            // A selected status in its own colour on its tint.
            property bool colorsByDesign: chip.option.selected
        }
    }
}
