import QtQuick
import Vellumora.Ui

// Asks before a step that removes something: the page's questions of kind "confirmDestructive"
// ({title, body, action}: text keys) open it; the action button, in the error colours, answers
// true, cancelling or closing it any other way answers none.
AppDialog {
    id: dialog

    property ViewPrompts source: null
    property int serial: 0

    objectName: "confirmDestructiveDialog"
    showCancel: true
    destructive: true
    onFinished: value => {
        if (!dialog.source)
            return
        if (value === true)
            dialog.source.answer(dialog.serial, true)
        else
            dialog.source.dismiss(dialog.serial)
    }

    Connections {
        target: dialog.source
        function onRequested(serial, kind, args) {
            if (kind !== "confirmDestructive") {
                dialog.source.dismiss(serial)
                return
            }
            dialog.serial = serial
            dialog.title = Texts.tr(args.title, Texts.language)
            dialog.message = Texts.tr(args.body, Texts.language)
            dialog.confirmText = Texts.tr(args.action, Texts.language)
            dialog.open()
        }
    }
}
