pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The shelf picker: search, the shelf tree, a form that creates a shelf, and "done". It shows
// the selector's open picker and closes when that ends; closing it otherwise ends the picker
// without a result.
BottomSheet {
    id: sheet

    property ShelfPickerController picker: null

    objectName: "shelfPickerSheet"
    onFinished: if (picker) picker.dismiss()

    ColumnLayout {
        width: sheet.width
        height: sheet.parent ? sheet.parent.height * 0.75 : 520
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 8
            spacing: 10
            MaterialIcon { name: "account_tree"; size: 24; color: Theme.primary }
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("manage_tags", Texts.language)
                font: Theme.text.titleLarge.font
                color: Theme.onSurface
            }
            ToolButton {
                objectName: "shelfPickerClose"
                PlainToolTip { text: Texts.tr("close", Texts.language) }
                Accessible.name: Texts.tr("close", Texts.language)
                contentItem: MaterialIcon { name: "close"; color: Theme.onSurfaceVariant }
                onClicked: sheet.picker.dismiss()
            }
        }

        AppTextField {
            id: search
            objectName: "shelfSearchField"
            iconName: "search"
            trailingRoom: 40
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            placeholderText: Texts.tr("search_shelves_hint", Texts.language)
            text: sheet.picker ? sheet.picker.searchText : ""
            onTextEdited: sheet.picker.searchText = text
            ToolButton {
                objectName: "shelfSearchClear"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                visible: sheet.picker !== null && sheet.picker.searchQuery.length > 0
                PlainToolTip { text: Texts.tr("clear", Texts.language) }
                Accessible.name: Texts.tr("clear", Texts.language)
                contentItem: MaterialIcon { name: "clear"; size: 20; color: Theme.onSurfaceVariant }
                onClicked: sheet.picker.clearSearch()
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            TagTreeView {
                anchors.fill: parent
                visible: sheet.picker !== null && sheet.picker.hasTags
                model: sheet.picker ? sheet.picker.tree : null
            }
            ColumnLayout {
                anchors.centerIn: parent
                visible: sheet.picker !== null && !sheet.picker.hasTags
                spacing: 6
                MaterialIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "account_tree"
                    size: 56
                    color: Theme.fade(Theme.primary, 0.35)
                }
                PlainLabel {
                    Layout.alignment: Qt.AlignHCenter
                    text: Texts.tr("no_shelves_yet", Texts.language)
                    font: Theme.text.titleMedium.font
                    color: Theme.onSurface
                }
                PlainLabel {
                    Layout.alignment: Qt.AlignHCenter
                    text: Texts.tr("create_new_tag", Texts.language)
                    font: Theme.text.bodySmall.font
                    color: Theme.onSurfaceVariant
                }
            }
        }

        ShelfCreateSection {
            Layout.fillWidth: true
            picker: sheet.picker
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            color: Theme.fade(Theme.onSurface, 0.03)
            RowLayout {
                anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
                spacing: 8
                Rectangle {
                    objectName: "shelvesSelectedPill"
                    visible: sheet.picker !== null && sheet.picker.selectedCount > 0
                    Layout.preferredHeight: 30
                    Layout.preferredWidth: pillLabel.implicitWidth + 24
                    radius: 15
                    color: Theme.primaryContainer
                    PlainLabel {
                        id: pillLabel
                        anchors.centerIn: parent
                        text: Texts.plural("shelves_selected_count", sheet.picker ? sheet.picker.selectedCount : 0,
                                          Texts.language)
                        font: Theme.text.labelLarge.font
                        color: Theme.onPrimaryContainer
                    }
                }
                Item { Layout.fillWidth: true }
                ThemedButton {
                    objectName: "shelfPickerDone"
                    text: Texts.tr("done", Texts.language)
                    iconName: "check"
                    onClicked: sheet.picker.finish()
                }
            }
        }
    }
}
