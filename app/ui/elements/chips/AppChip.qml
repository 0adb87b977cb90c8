import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A rounded chip with an optional leading icon; `checkable` chips fill with the primary colour
// while checked.
AbstractButton {
    id: chip

    property string iconName

    implicitHeight: 32
    implicitWidth: row.implicitWidth + leftPadding + rightPadding
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: true
    // The primary colour on its tint, darkened where the tint leaves it too faint.
    readonly property color checkedInk: Theme.readableOn(Theme.primary,
                                                         Theme.fade(Theme.primary, 0.14))

    background: Rectangle {
        radius: 16
        color: chip.checked ? Theme.fade(Theme.primary, 0.14)
                            : chip.hovered ? Theme.fade(Theme.onSurface, 0.06) : "transparent"
        border.width: chip.checked ? 0 : 1
        // The minimal and dark themes fix their outlines; the default one reads 3:1.
        property bool colorsByDesign: Theme.style !== "default"
        border.color: Theme.outlinedButton.borderColor
    }
    contentItem: RowLayout {
        id: row
        spacing: 6
        MaterialIcon {
            visible: chip.iconName.length > 0 || chip.checked
            name: chip.checked && chip.checkable ? "check" : chip.iconName
            size: 16
            color: chip.checked ? chip.checkedInk : Theme.onSurfaceVariant
        }
        PlainLabel {
            text: chip.text
            font: Theme.text.labelLarge.font
            color: chip.checked ? chip.checkedInk : Theme.onSurface
        }
    }
}
