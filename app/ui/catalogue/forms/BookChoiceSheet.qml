pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A bottom sheet with a title and one row per entry ({value, label, icon, color, selected,
// enabled, danger}); a row closes it with its value, dismissing with none.
BottomSheet {
    id: sheet

    property string title
    property var entries: []

    Column {
        width: sheet.width
        bottomPadding: 12

        PlainLabel {
            width: parent.width
            leftPadding: 24
            rightPadding: 24
            bottomPadding: 8
            text: sheet.title
            font: Theme.text.titleMedium.font
            color: Theme.onSurface
        }
        Repeater {
            model: sheet.entries
            delegate: ItemDelegate {
                id: entryRow
                required property var modelData
                required property int index
                readonly property bool usable: modelData.enabled ?? true
                readonly property color tint: (modelData.danger ?? false) ? Theme.error
                                             : !usable ? Theme.fade(Theme.onSurface, 0.38)
                                             : modelData.color ?? Theme.onSurfaceVariant
                objectName: "sheetEntry_" + (modelData.value ?? modelData.action ?? index)
                width: sheet.width
                height: 52
                leftPadding: 24
                rightPadding: 24
                onClicked: if (usable) sheet.finish(modelData.value ?? modelData.action)
                contentItem: RowLayout {
                    spacing: 16
                    MaterialIcon {
                        name: entryRow.modelData.icon ?? ""
                        visible: name.length > 0
                        color: entryRow.tint
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: entryRow.modelData.label
                        font.family: Theme.text.bodyLarge.font.family
                        font.pixelSize: Theme.text.bodyLarge.font.pixelSize
                        font.bold: entryRow.modelData.selected ?? false
                        color: (entryRow.modelData.danger ?? false) ? Theme.error
                               : entryRow.usable ? Theme.onSurface : Theme.fade(Theme.onSurface, 0.38)
                    }
                    MaterialIcon {
                        visible: entryRow.modelData.selected ?? false
                        name: "check"
                        color: entryRow.tint
                    }
                }
            }
        }
    }
}
