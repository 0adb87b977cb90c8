pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// What can be done with one linked library; ends with the chosen entry's id, or nothing.
BottomSheet {
    id: sheet

    property string title
    property var entries: []

    objectName: "relationActionsSheet"

    ColumnLayout {
        width: sheet.width
        spacing: 0

        PlainLabel {
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.leftMargin: 20
            text: sheet.title
            elide: Text.ElideRight
            font: Theme.text.titleMedium.font
            color: Theme.onSurface
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.outlineVariant }
        Repeater {
            model: sheet.entries
            delegate: ItemDelegate {
                id: entry
                required property var modelData
                objectName: "relationAction_" + modelData.id
                Layout.fillWidth: true
                Layout.bottomMargin: 0
                leftPadding: 20
                onClicked: sheet.finish(modelData.id)
                contentItem: RowLayout {
                    spacing: 16
                    MaterialIcon {
                        name: entry.modelData.icon
                        color: entry.modelData.destructive ? Theme.error : Theme.onSurfaceVariant
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: Texts.tr(entry.modelData.labelKey, Texts.language)
                        font: Theme.text.bodyLarge.font
                        color: entry.modelData.destructive ? Theme.error : Theme.onSurface
                    }
                }
            }
        }
        Item { implicitHeight: 12 }
    }
}
