import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A 36 px rounded chip of the book list's toolbar: an icon, a label and an optional trailing
// icon, in the accent colour on its light tint when highlighted.
AbstractButton {
    id: chip

    property string iconName
    property string trailingIcon
    property color accent: Theme.primary
    property bool highlighted: false
    property bool tinted: false
    // Less room around the content, for a narrow row.
    property bool compact: false

    implicitHeight: 36
    leftPadding: compact ? 10 : 12
    rightPadding: compact ? 8 : 12
    implicitWidth: row.implicitWidth + leftPadding + rightPadding
    hoverEnabled: true
    scale: pressed ? 0.95 : 1.0
    Behavior on scale { NumberAnimation { duration: 120 } }

    background: Rectangle {
        radius: 18
        color: chip.highlighted || chip.tinted ? Theme.fade(chip.accent, 0.12)
               : chip.hovered ? Theme.fade(Theme.onSurface, 0.06)
               : Theme.fade(Theme.surface, Theme.dark ? 0.3 : 0.7)
        border.width: 1
        // The minimal and dark themes fix their outlines; the default one reads 3:1.
        property bool colorsByDesign: Theme.style !== "default"
        border.color: chip.highlighted ? chip.accent : Theme.outlinedButton.borderColor
    }
    contentItem: RowLayout {
        id: row
        spacing: 6
        MaterialIcon {
            visible: chip.iconName.length > 0
            name: chip.iconName
            size: 18
            color: chip.highlighted || chip.tinted ? chip.accent : Theme.onSurfaceVariant
        }
        PlainLabel {
            text: chip.text
            font: Theme.text.labelLarge.font
            color: chip.highlighted || chip.tinted ? chip.accent : Theme.onSurface
        }
        MaterialIcon {
            visible: chip.trailingIcon.length > 0
            name: chip.trailingIcon
            size: 18
            color: chip.highlighted ? chip.accent : Theme.onSurfaceVariant
        }
    }
}
