import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The follow state of a directory entry as a small rounded chip; a chip without an action (a
// pending follow) does nothing when pressed.
AbstractButton {
    id: chip

    property color tint: Theme.primary
    property bool filled: true
    property bool actionable: true

    hoverEnabled: actionable
    enabled: true
    padding: 0
    implicitWidth: label.implicitWidth + 24
    implicitHeight: 30
    Accessible.role: Accessible.Button
    Accessible.name: text

    background: Rectangle {
        radius: 15
        color: chip.filled ? Theme.fade(chip.tint, (Theme.dark ? 0.25 : 0.10)
                                                   + (chip.hovered ? 0.06 : 0))
                           : "transparent"
        border.width: 1
        border.color: Theme.fade(chip.tint, chip.filled ? 0.40 : 0.25)
    }
    contentItem: Item {
        PlainLabel {
            id: label
            anchors.centerIn: parent
            text: chip.text
            font.family: Theme.fontFamily
            font.pixelSize: 12 * Theme.textScale
            font.weight: Font.DemiBold
            color: chip.filled ? Theme.fade(chip.tint, Theme.dark ? 0.9 : 1.0)
                               : Theme.fade(chip.tint, 0.6)
        }
    }
}
