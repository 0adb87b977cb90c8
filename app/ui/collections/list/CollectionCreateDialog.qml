import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellumora.Ui

// The collections tab's "create" dialog: a name and a description. It follows its controller:
// shown while `createOpen`, and kept open, its buttons waiting, while the "create" it sent runs;
// a failed create leaves the texts as typed.
Dialog {
    id: dialog

    required property CollectionListController controller

    objectName: "collectionCreateDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 400, 440)
    modal: true
    title: Texts.tr("create_collection", Texts.language)
    closePolicy: controller.creating ? Popup.NoAutoClose
                                     : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Connections {
        target: dialog.controller
        function onChanged() {
            if (dialog.controller.createOpen && !dialog.visible) {
                nameField.text = ""
                descriptionField.text = ""
                dialog.open()
            } else if (!dialog.controller.createOpen && dialog.visible) {
                dialog.close()
            }
        }
    }
    onOpened: nameField.input.forceActiveFocus()
    onClosed: dialog.controller.cancelCreate()

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    background: Rectangle { radius: 20; color: Theme.surface }
    header: PlainLabel {
        text: dialog.title
        padding: 24
        bottomPadding: 0
        font: Theme.text.titleLarge.font
        color: Theme.onSurface
    }

    contentItem: ColumnLayout {
        spacing: 8
        PlainLabel {
            text: Texts.tr("name", Texts.language)
            font: Theme.text.labelLarge.font
            color: Theme.onSurfaceVariant
        }
        FormTextField {
            id: nameField
            objectName: "collectionNameField"
            Layout.fillWidth: true
            enabled: !dialog.controller.creating
            onAccepted: dialog.controller.create(nameField.text, descriptionField.text)
        }
        PlainLabel {
            Layout.topMargin: 6
            text: Texts.tr("description", Texts.language)
            font: Theme.text.labelLarge.font
            color: Theme.onSurfaceVariant
        }
        FormTextField {
            id: descriptionField
            objectName: "collectionDescriptionField"
            Layout.fillWidth: true
            enabled: !dialog.controller.creating
            onAccepted: dialog.controller.create(nameField.text, descriptionField.text)
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        background: null
        padding: 16
        ThemedButton {
            id: cancelButton
            objectName: "collectionCreateCancel"
            kind: "text"
            enabled: !dialog.controller.creating
            text: Texts.tr("cancel", Texts.language)
            onClicked: dialog.controller.cancelCreate()
        }
        ThemedButton {
            id: createButton
            objectName: "collectionCreateConfirm"
            enabled: !dialog.controller.creating
            text: Texts.tr("create", Texts.language)
            onClicked: dialog.controller.create(nameField.text, descriptionField.text)
        }
    }
}
