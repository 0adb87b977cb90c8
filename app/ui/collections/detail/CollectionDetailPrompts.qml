import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The dialogs a collection's page asks for: each question of the controller opens the one its
// kind names, and its answer (or dismissal) goes back with the question's number.
Item {
    id: prompts

    required property CollectionDetailController controller
    property int serial: 0

    function reply(value) {
        if (controller)
            controller.prompts.answer(serial, value)
    }

    Connections {
        target: prompts.controller ? prompts.controller.prompts : null
        function onRequested(serial, kind, args) {
            prompts.serial = serial
            switch (kind) {
            case "confirm":
                confirm.title = args.title
                confirm.message = args.message
                confirm.confirmText = args.confirmText
                confirm.destructive = args.destructive === true
                confirm.open()
                break
            case "openFile":
                fileDialog.nameFilters = args.nameFilters
                fileDialog.open()
                break
            case "importOptions":
                importOptions.message = args.fileText
                importOptions.owned = false
                importOptions.open()
                break
            case "deleteCollection":
                deletion.show(args)
                break
            default:
                prompts.controller.prompts.dismiss(serial)
            }
        }
    }

    AppDialog {
        id: confirm
        objectName: "collectionConfirmDialog"
        kind: "alert"
        showCancel: true
        onFinished: (value) => prompts.reply(value)
    }

    FilePickerDialog {
        id: fileDialog
        objectName: "collectionImportFileDialog"
        onPicked: file => prompts.reply(file.toString())
        onCancelled: prompts.reply(undefined)
    }

    AppDialog {
        id: importOptions
        objectName: "importBooksDialog"
        property bool owned: false
        kind: "alert"
        showCancel: true
        title: Texts.tr("import_books", Texts.language)
        confirmText: Texts.tr("import", Texts.language)
        confirmValue: owned
        onFinished: (value) => prompts.reply(value)
        body: [
            CheckBox {
                id: ownedBox
                objectName: "importOwnedTickbox"
                Layout.fillWidth: true
                Layout.topMargin: 8
                leftPadding: 0
                checked: importOptions.owned
                text: Texts.tr("status_owned", Texts.language)
                onToggled: importOptions.owned = checked
                contentItem: ColumnLayout {
                    spacing: 2
                    PlainLabel {
                        Layout.fillWidth: true
                        Layout.leftMargin: ownedBox.indicator.width + 8
                        text: ownedBox.text
                        font: Theme.text.bodyLarge.font
                        color: Theme.onSurface
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        Layout.leftMargin: ownedBox.indicator.width + 8
                        text: Texts.tr("add_to_library_copies", Texts.language)
                        font: Theme.text.bodySmall.font
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.WordWrap
                    }
                }
            }
        ]
    }

    CollectionDeletionDialog {
        id: deletion
        onFinished: (value) => prompts.reply(value)
    }
}
