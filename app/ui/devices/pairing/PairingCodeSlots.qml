pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// A code as one box per digit, in two groups of three; screen readers read the row as one label.
Row {
    id: slots

    // The digits (spaces are left out).
    property string code
    property string accessibleLabel
    property color fill: Theme.surface
    property color ink: Theme.onSurface
    readonly property string digits: code.replace(/ /g, "")
    readonly property real boxWidth: 48

    spacing: 0
    Accessible.role: Accessible.StaticText
    Accessible.name: accessibleLabel

    Repeater {
        model: slots.digits.length
        delegate: Item {
            id: slot
            required property int index
            width: slots.boxWidth + (index > 0 ? 6 : 0) + (index === 2 ? 12 : 0)
            height: 60
            Accessible.ignored: true

            Rectangle {
                x: slot.index > 0 ? 6 : 0
                width: slots.boxWidth
                height: 60
                radius: 12
                color: slots.fill
                border.width: 1
                border.color: Theme.fade(Theme.primary, 0.35)

                PlainLabel {
                    anchors.centerIn: parent
                    text: slots.digits.charAt(slot.index)
                    font.family: "monospace"
                    font.pixelSize: 30
                    font.weight: Font.Bold
                    color: slots.ink
                }
            }
        }
    }
}
