import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The questions of the loans page: confirmations, and the actions of a request.
Item {
    id: prompts

    required property LoansController controller
    property int serial: 0

    function reply(value) {
        if (controller)
            controller.prompts.answer(serial, value)
    }

    Connections {
        target: prompts.controller ? prompts.controller.prompts : null
        function onRequested(serial, kind, args) {
            prompts.serial = serial
            if (kind === "confirm") {
                confirm.title = args.title
                confirm.message = args.message
                confirm.confirmText = args.confirmText
                confirm.cancelText = args.cancelText
                confirm.destructive = args.destructive
                confirm.open()
            } else if (kind === "requestActions") {
                actions.title = args.title
                actions.entries = args.entries.map(e => ({
                    "value": e.value,
                    "label": e.label,
                    "icon": e.icon,
                    "color": e.color === "primary" ? Theme.primary : e.color
                }))
                actions.open()
            } else {
                prompts.controller.prompts.dismiss(serial)
            }
        }
    }

    AppDialog {
        id: confirm
        objectName: "loansConfirmDialog"
        kind: "alert"
        showCancel: true
        onFinished: value => prompts.reply(value === true)
    }
    BookChoiceSheet {
        id: actions
        objectName: "requestActionsSheet"
        onFinished: value => {
            if (value === undefined)
                prompts.controller.prompts.dismiss(prompts.serial)
            else
                prompts.reply(value)
        }
    }
}
