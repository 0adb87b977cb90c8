pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// What can be done with one shelf of the manager: ends with "edit", "move", "addChild" or
// "delete", or with nothing when dismissed.
BottomSheet {
    id: sheet

    property string shelfName
    property bool hasChildren: false

    objectName: "shelfActionsSheet"

    ColumnLayout {
        width: sheet.width
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12
            MaterialIcon {
                name: sheet.hasChildren ? "folder" : "label"
                color: Theme.primary
            }
            PlainLabel {
                Layout.fillWidth: true
                text: sheet.shelfName
                elide: Text.ElideRight
                font: Theme.text.titleMedium.font
                color: Theme.onSurface
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.outlineVariant }

        Repeater {
            model: [
                { "value": "edit", "icon": "edit", "key": "edit_shelf", "hint": "" },
                { "value": "move", "icon": "drive_file_move", "key": "move_shelf",
                  "hint": "move_shelf_hint" },
                { "value": "addChild", "icon": "create_new_folder", "key": "add_sub_shelf",
                  "hint": "" },
                { "value": "delete", "icon": "delete", "key": "delete_shelf",
                  "hint": sheet.hasChildren ? "delete_shelf_warning" : "" }
            ]
            delegate: ItemDelegate {
                id: entry
                required property var modelData
                readonly property bool danger: modelData.value === "delete"
                objectName: "shelfAction_" + modelData.value
                Layout.fillWidth: true
                onClicked: sheet.finish(modelData.value)
                contentItem: RowLayout {
                    spacing: 16
                    MaterialIcon {
                        name: entry.modelData.icon
                        color: entry.danger ? Theme.error : Theme.onSurfaceVariant
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        PlainLabel {
                            Layout.fillWidth: true
                            text: Texts.tr(entry.modelData.key, Texts.language)
                            font: Theme.text.bodyLarge.font
                            color: entry.danger ? Theme.error : Theme.onSurface
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            visible: entry.modelData.hint.length > 0
                            text: entry.modelData.hint.length > 0
                                  ? Texts.tr(entry.modelData.hint, Texts.language) : ""
                            wrapMode: Text.WordWrap
                            font: Theme.text.bodySmall.font
                            color: entry.danger ? Theme.fade(Theme.error, 0.75)
                                                : Theme.onSurfaceVariant
                        }
                    }
                }
            }
        }
        Item { Layout.preferredHeight: 8 }
    }
}
