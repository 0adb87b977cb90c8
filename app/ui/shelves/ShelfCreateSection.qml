pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The picker's "create a shelf" row and, while it is open, the name, the parent menu and the
// create button.
ColumnLayout {
    id: section

    required property ShelfPickerController picker

    spacing: 0

    Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.outlineVariant }

    ItemDelegate {
        objectName: "createShelfToggle"
        Layout.fillWidth: true
        onClicked: section.picker.showCreateForm = !section.picker.showCreateForm
        contentItem: RowLayout {
            spacing: 10
            MaterialIcon { name: "add_circle_outline"; size: 22; color: Theme.primary }
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("create_new_tag", Texts.language)
                font: Theme.text.titleSmall.font
                color: Theme.primary
            }
            MaterialIcon {
                name: section.picker && section.picker.showCreateForm ? "expand_less" : "expand_more"
                color: Theme.onSurfaceVariant
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.bottomMargin: 8
        visible: opacity > 0
        opacity: section.picker && section.picker.showCreateForm ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            AppTextField {
                objectName: "newShelfName"
                Layout.fillWidth: true
                placeholderText: Texts.tr("tag_name_hint", Texts.language)
                text: section.picker ? section.picker.newTagName : ""
                onTextEdited: section.picker.newTagName = text
                onAccepted: section.picker.createNewTag()
            }
            ToolButton {
                objectName: "shelfParentButton"
                PlainToolTip { text: Texts.tr("root_tag", Texts.language) }
                Accessible.name: Texts.tr("root_tag", Texts.language)
                contentItem: MaterialIcon {
                    name: "account_tree"
                    color: section.picker && section.picker.hasParent ? Theme.primary
                                                                       : Theme.onSurfaceVariant
                }
                onClicked: parentMenu.open()
                Menu {
                    id: parentMenu
                    MenuItem {
                        height: 48
                        text: Texts.tr("root_tag", Texts.language)
                        onTriggered: section.picker.chooseParent(0)
                    }
                    Repeater {
                        model: section.picker ? section.picker.parentOptions : []
                        delegate: MenuItem {
                            id: parentOption
                            required property var modelData
                            height: 48
                            leftPadding: 16 + modelData.level * 16
                            text: modelData.name
                            font.pixelSize: 13
                            contentItem: PlainLabel {
                                text: parentOption.text
                                font: parentOption.font
                                elide: Text.ElideRight
                                verticalAlignment: Text.AlignVCenter
                            }
                            onTriggered: section.picker.chooseParent(modelData.id)
                        }
                    }
                }
            }
            RoundButton {
                objectName: "createShelfButton"
                highlighted: true
                enabled: section.picker !== null && !section.picker.creating
                PlainToolTip { text: Texts.tr("create_new_tag", Texts.language) }
                Accessible.name: Texts.tr("create_new_tag", Texts.language)
                contentItem: Item {
                    implicitWidth: 24
                    implicitHeight: 24
                    BusyIndicator {
                        anchors.fill: parent
                        running: section.picker !== null && section.picker.creating
                        visible: running
                    }
                    MaterialIcon {
                        anchors.centerIn: parent
                        visible: !(section.picker && section.picker.creating)
                        name: "add"
                        color: Theme.onPrimary
                    }
                }
                onClicked: section.picker.createNewTag()
            }
        }
        RowLayout {
            visible: section.picker !== null && section.picker.hasParent
            Layout.fillWidth: true
            spacing: 4
            MaterialIcon { name: "subdirectory_arrow_right"; size: 16; color: Theme.primary }
            PlainLabel {
                Layout.fillWidth: true
                text: section.picker ? section.picker.parentPath : ""
                elide: Text.ElideRight
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
            }
        }
    }
}
