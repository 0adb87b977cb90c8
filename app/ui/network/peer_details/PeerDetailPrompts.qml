import QtQuick
import Vellumora.Ui

// The dialogs of a library's details: the caption editor and the delete confirmation; each answer
// (or dismissal) goes back with its question's number.
Item {
    id: prompts

    property ViewPrompts source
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
            case "caption":
                caption.title = args.title
                caption.fieldLabel = args.label
                caption.fieldHint = args.hint
                caption.fieldText = args.text
                caption.extraText = args.removable ? args.remove : ""
                caption.confirmText = args.save
                caption.cancelText = args.cancel
                caption.open()
                break
            case "confirmDelete":
                confirm.title = args.title
                confirm.message = args.message
                confirm.confirmText = args.confirm
                confirm.cancelText = args.cancel
                confirm.open()
                break
            default:
                prompts.source.dismiss(serial)
            }
        }
        function onSettled(serial) {
            if (serial !== prompts.serial)
                return
            if (caption.opened)
                caption.close()
            if (confirm.opened)
                confirm.close()
        }
    }

    AppDialog {
        id: caption
        objectName: "peerCaptionDialog"
        kind: "form"
        extraValue: ""
        // An empty caption is a removal, not a mistake.
        validate: function (text) { return "" }
        onFinished: value => prompts.reply(value)
    }
    AppDialog {
        id: confirm
        objectName: "peerDeleteDialog"
        showCancel: true
        destructive: true
        onFinished: value => prompts.reply(value)
    }
}
