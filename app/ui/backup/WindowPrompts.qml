import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// Answers the window's prompts: the dialogs and file pickers of the actions that outlive their
// page (backup, export, restore, import, reset). Each question opens what its kind names; the
// answer (or dismissal) goes back with the question's number.
Item {
    id: layer

    required property ViewPrompts prompts
    property int serial: 0

    function reply(value) {
        if (prompts)
            prompts.answer(serial, value)
    }

    Connections {
        target: layer.prompts
        function onRequested(serial, kind, args) {
            layer.serial = serial
            switch (kind) {
            case "fullBackup":
                fullBackup.form = args.form
                fullBackup.open()
                break
            case "confirm":
                confirm.title = args.title
                confirm.message = args.message
                confirm.confirmText = args.confirmText
                confirm.cancelText = args.cancelText
                confirm.accent = args.destructive ? "#C62828" : args.warning ? "#EF6C00" : Theme.primary
                confirm.open()
                break
            case "resetChoice":
                resetChoice.title = args.title
                resetChoice.lead = args.lead
                resetChoice.cancelText = args.cancelText
                resetChoice.options = args.options
                resetChoice.open()
                break
            case "restartRequired":
                restartRequired.title = args.title
                restartRequired.message = args.message
                restartRequired.confirmText = args.confirmText
                restartRequired.open()
                break
            case "saveFile":
                saveDialog.title = args.title ?? ""
                saveDialog.nameFilters = args.nameFilters
                saveDialog.currentFile = args.currentFile ?? ""
                saveDialog.open()
                break
            case "openFile":
                openDialog.title = args.title ?? ""
                openDialog.nameFilters = args.nameFilters
                openDialog.open()
                break
            default:
                layer.prompts.dismiss(serial)
            }
        }
        // Withdrawn by its asker: the dialog showing it goes (its late answer is ignored).
        function onSettled(serial) {
            if (serial !== layer.serial)
                return
            fullBackup.close()
            confirm.close()
            resetChoice.close()
        }
    }

    FullBackupDialog {
        id: fullBackup
        onFinished: (value) => layer.reply(value)
    }
    ActionConfirmDialog {
        id: confirm
        onFinished: (value) => layer.reply(value)
    }
    ResetChoiceDialog {
        id: resetChoice
        onFinished: (value) => layer.reply(value)
    }
    RestartRequiredDialog {
        id: restartRequired
        onFinished: (value) => layer.reply(value)
    }
    FilePickerDialog {
        id: saveDialog
        objectName: "windowSaveDialog"
        mode: "save"
        onPicked: file => layer.reply(file)
        onCancelled: layer.reply(undefined)
    }
    FilePickerDialog {
        id: openDialog
        objectName: "windowOpenDialog"
        onPicked: file => layer.reply(file)
        onCancelled: layer.reply(undefined)
    }
}
