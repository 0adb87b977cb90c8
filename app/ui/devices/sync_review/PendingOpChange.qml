import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// One field an operation changes: its name, then this device's value and the incoming one, as
// "old → new" or, for a conflict, each on its own line under the side that has it.
ColumnLayout {
    id: change

    property string label
    property string here
    property string incoming
    property bool conflict
    property string hereLabel
    property string incomingLabel

    spacing: 2

    PlainLabel {
        Layout.fillWidth: true
        text: change.label
        font.family: Theme.fontFamily
        font.pixelSize: Theme.text.labelMedium.font.pixelSize
        font.weight: Font.DemiBold
        color: Theme.onSurfaceVariant
        elide: Text.ElideRight
    }
    PlainLabel {
        objectName: "pendingOpChangeUpdate"
        property bool outsideText: true
        property bool elidesByDesign: true
        Layout.fillWidth: true
        visible: !change.conflict
        text: change.here + "  →  " + change.incoming
        font: Theme.text.bodyMedium.font
        color: Theme.onSurface
        wrapMode: Text.WordWrap
        maximumLineCount: 3
        elide: Text.ElideRight
    }
    // Each side's name, then its value beside it, or below when the value does not fit.
    Repeater {
        model: change.conflict ? [
            { side: change.hereLabel, value: change.here },
            { side: change.incomingLabel, value: change.incoming }
        ] : []
        delegate: Flow {
            id: side
            required property var modelData
            Layout.fillWidth: true
            spacing: 8
            PlainLabel {
                property bool outsideText: true
                property bool elidesByDesign: true
                width: Math.min(implicitWidth, side.width)
                text: side.modelData.side
                font.family: Theme.fontFamily
                font.pixelSize: Theme.text.bodySmall.font.pixelSize
                font.weight: Font.DemiBold
                color: Theme.onSurfaceVariant
                elide: Text.ElideRight
            }
            PlainLabel {
                objectName: "pendingOpConflictValue"
                property bool outsideText: true
                property bool elidesByDesign: true
                // Measured on one line apart from the label: a wrapped, shortened text's own
                // implicit width follows the width it is given.
                width: Math.min(Math.ceil(valueLine.advanceWidth) + 1, side.width)
                text: side.modelData.value
                font: Theme.text.bodyMedium.font
                color: Theme.onSurface
                wrapMode: Text.WordWrap
                maximumLineCount: 3
                elide: Text.ElideRight
                TextMetrics {
                    id: valueLine
                    font: Theme.text.bodyMedium.font
                    text: side.modelData.value
                }
            }
        }
    }
}
