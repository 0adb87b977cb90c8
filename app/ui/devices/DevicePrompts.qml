import QtQuick
import Vellumora.Ui

// The sheets and dialogs of the linked-devices and review pages: each question opens the one its
// kind names, and its answer (or dismissal) goes back with the question's number.
Item {
    id: prompts

    required property ViewPrompts source
    property int serial: 0

    function reply(value) {
        if (value === undefined || value === null)
            source.dismiss(serial)
        else
            source.answer(serial, value)
    }

    Connections {
        target: prompts.source
        function onRequested(serial, kind, args) {
            prompts.serial = serial
            switch (kind) {
            case "deviceActions":
                actions.title = args.title
                actions.entries = args.entries
                actions.open()
                break
            case "confirmRemove":
            case "confirmReset":
                confirm.title = args.title
                confirm.message = args.message
                confirm.confirmText = args.confirm
                confirm.open()
                break
            default:
                prompts.source.dismiss(serial)
            }
        }
    }

    DeviceActionSheet {
        id: actions
        onFinished: value => prompts.reply(value)
    }
    AppDialog {
        id: confirm
        objectName: "deviceConfirmDialog"
        showCancel: true
        destructive: true
        onFinished: value => prompts.reply(value)
    }
}
