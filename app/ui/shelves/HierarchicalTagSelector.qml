pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The shelf field of the book forms: a header, the chosen shelves as chips and the chip that
// opens the picker sheet.
ColumnLayout {
    id: field

    required property HierarchicalTagSelectorController controller

    objectName: "hierarchicalTagSelector"
    spacing: 10

    SectionLabel {
        Layout.fillWidth: true
        iconName: "account_tree"
        text: Texts.tr("tags_label", Texts.language)
        helper: Texts.tr("tags_helper", Texts.language)
    }

    Flow {
        Layout.fillWidth: true
        spacing: 8

        Repeater {
            model: field.controller.chips
            delegate: RemovableChip {
                required property var modelData
                objectName: "shelfChip_" + modelData.text
                iconName: modelData.nested ? "subdirectory_arrow_right" : "bookmark_border"
                text: modelData.label
                tooltip: modelData.text
                onRemoveClicked: field.controller.removeTag(modelData.text)
            }
        }
        AppChip {
            objectName: "addShelfChip"
            iconName: "library_add"
            text: Texts.tr("add_tag", Texts.language)
            onClicked: field.controller.showShelfPicker()
        }
    }

    ShelfPickerSheet {
        id: sheet
        picker: field.controller.picker
        onPickerChanged: {
            if (picker)
                open()
            else
                close()
        }
    }
}
