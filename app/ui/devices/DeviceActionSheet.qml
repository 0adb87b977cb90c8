pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A device's actions (the sync menu, the pending operations): a title and one entry each, with
// an optional second line; ends with the chosen entry's id, or nothing.
BottomSheet {
    id: sheet

    property string title
    // {id, labelKey, icon, subtitle, tone}: tone "positive" or "negative" colours the icon,
    // "divided" puts a line above the entry.
    property var entries: []

    objectName: "deviceActionSheet"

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
            delegate: ColumnLayout {
                id: entry
                required property var modelData
                Layout.fillWidth: true
                spacing: 0
                Rectangle {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    Layout.bottomMargin: 4
                    visible: entry.modelData.tone === "divided"
                    implicitHeight: 1
                    color: Theme.outlineVariant
                }
                ItemDelegate {
                    objectName: "deviceAction_" + entry.modelData.id
                    Layout.fillWidth: true
                    leftPadding: 20
                    onClicked: sheet.finish(entry.modelData.id)
                    contentItem: RowLayout {
                        spacing: 16
                        MaterialIcon {
                            name: entry.modelData.icon
                            color: entry.modelData.tone === "positive" ? "#2E7D32"
                                 : entry.modelData.tone === "negative" ? Theme.error
                                 : Theme.onSurfaceVariant
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            PlainLabel {
                                Layout.fillWidth: true
                                text: Texts.tr(entry.modelData.labelKey, Texts.language)
                                font: Theme.text.bodyLarge.font
                                color: Theme.onSurface
                            }
                            PlainLabel {
                                Layout.fillWidth: true
                                visible: text.length > 0
                                text: entry.modelData.subtitle
                                font: Theme.text.bodySmall.font
                                color: Theme.onSurfaceVariant
                                wrapMode: Text.WordWrap
                            }
                        }
                    }
                }
            }
        }
        Item { implicitHeight: 12 }
    }
}
