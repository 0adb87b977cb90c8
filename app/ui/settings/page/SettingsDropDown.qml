pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A drop-down of the settings page in a rounded bordered box, without an underline: `options`
// are {label, …}, `current` the index shown; `chosen(index)` follows a choice.
ComboBox {
    id: box

    property var options: []
    property int current: -1

    signal chosen(int index)

    implicitHeight: 44
    // The label and the arrow keep their own room; the style's paddings would cut short values.
    leftPadding: 0
    rightPadding: 0
    model: options
    textRole: "label"
    currentIndex: current
    // Shown from `current` itself: a model set after the index puts the index back to 0.
    displayText: current >= 0 && current < options.length ? options[current].label : ""
    onActivated: index => box.chosen(index)
    background: Rectangle {
        radius: 12
        color: Theme.fade(Theme.onSurface, box.hovered ? 0.04 : 0.0)
        border.width: box.activeFocus ? 2 : 1
        border.color: box.activeFocus ? Theme.primary : Theme.outlineVariant
    }
    indicator: MaterialIcon {
        x: box.width - width - 12
        anchors.verticalCenter: parent.verticalCenter
        name: "expand_more"
        size: 20
        color: Theme.onSurfaceVariant
    }
    contentItem: PlainLabel {
        leftPadding: 14
        rightPadding: 36
        text: box.displayText
        font: Theme.text.bodyLarge.font
        color: Theme.onSurface
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    delegate: ItemDelegate {
        id: entry
        required property var modelData
        required property int index
        width: box.width
        highlighted: box.highlightedIndex === index
        contentItem: PlainLabel {
            text: entry.modelData.label
            font: Theme.text.bodyLarge.font
            color: entry.index === box.current ? Theme.primary : Theme.onSurface
            verticalAlignment: Text.AlignVCenter
        }
    }
}
