pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The collections of a book form: the header, the name input proposing the library's
// collections with its add button, and the chosen collections as chips.
ColumnLayout {
    id: selector

    required property CollectionSelectorController controller

    spacing: 8

    SectionLabel {
        Layout.fillWidth: true
        iconName: "folder"
        text: Texts.tr("collections_label", Texts.language)
        helper: Texts.tr("collections_helper", Texts.language)
    }

    FormTextField {
        id: input
        objectName: "collectionField"
        Layout.fillWidth: true
        placeholderText: Texts.tr("add_collection_hint", Texts.language)
        text: selector.controller.input
        onEdited: value => selector.controller.input = value
        onAccepted: {
            completion.close()
            selector.controller.addInput()
        }
        ToolButton {
            objectName: "addCollectionButton"
            PlainToolTip { text: Texts.tr("add_collection", Texts.language) }
            Accessible.name: Texts.tr("add_collection", Texts.language)
            contentItem: MaterialIcon { name: "add_circle"; color: Theme.primary }
            onClicked: {
                completion.close()
                selector.controller.addInput()
            }
        }

        CompletionPopup {
            id: completion
            field: input
            // Under the box, over the room its hint keeps.
            below: input.height - 16
            options: selector.controller.options
            onChosen: text => {
                close()
                selector.controller.choose(text)
            }
        }
        Connections {
            target: selector.controller
            function onOptionsChanged() {
                if (selector.controller.options.length > 0 && input.input.activeFocus)
                    completion.open()
                else
                    completion.close()
            }
        }
    }

    Flow {
        Layout.fillWidth: true
        visible: selector.controller.chips.length > 0
        spacing: 8
        Repeater {
            model: selector.controller.chips
            delegate: RemovableChip {
                required property var modelData
                objectName: "collectionChip_" + modelData.name
                iconName: "folder"
                text: modelData.name
                onRemoveClicked: selector.controller.remove(modelData.id)
            }
        }
    }
}
