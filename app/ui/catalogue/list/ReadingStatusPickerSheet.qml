pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The reading-status picker: a sheet listing the statuses in use, the current one checked. It
// opens while its picker asks and answers it with the tapped status, or none when dismissed.
BottomSheet {
    id: sheet

    required property ReadingStatusPicker picker

    objectName: "readingStatusPickerSheet"

    onFinished: value => {
        if (value === undefined)
            sheet.picker.dismiss()
        else
            sheet.picker.choose(value)
    }
    Connections {
        target: sheet.picker
        function onChanged() {
            if (sheet.picker.open)
                sheet.open()
            else if (sheet.opened)
                sheet.close()
        }
    }

    ColumnLayout {
        width: parent ? parent.width : 360
        spacing: 0
        PlainLabel {
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            horizontalAlignment: Text.AlignHCenter
            text: sheet.picker.title
            font: Theme.text.titleMedium.font
            color: Theme.onSurface
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.outlineVariant
        }
        Repeater {
            model: sheet.picker.entries
            delegate: ItemDelegate {
                id: entry
                required property var modelData
                objectName: "statusPickerEntry_" + modelData.value
                Layout.fillWidth: true
                onClicked: sheet.finish(modelData.value)
                contentItem: RowLayout {
                    spacing: 16
                    MaterialIcon {
                        name: entry.modelData.icon
                        color: entry.modelData.color
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: entry.modelData.label
                        font: Theme.text.bodyLarge.font
                        color: Theme.onSurface
                    }
                    MaterialIcon {
                        visible: entry.modelData.selected
                        name: "check"
                        color: Theme.primary
                    }
                }
            }
        }
        Item { implicitHeight: 8 }
    }
}
