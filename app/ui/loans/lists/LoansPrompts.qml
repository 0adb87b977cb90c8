import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The questions of the loans page: confirmations, the actions of a request, and the duration of
// the loan an approval opens.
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
            } else if (kind === "loanDuration") {
                duration.title = args.title
                durationDays.value = args.days
                duration.open()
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
    AppDialog {
        id: duration
        objectName: "loanDurationDialog"
        kind: "alert"
        showCancel: true
        message: Texts.tr("loan_duration_this_loan", Texts.language)
        confirmText: Texts.tr("action_approve", Texts.language)
        confirmValue: durationDays.value
        onFinished: value => {
            if (value === undefined)
                prompts.controller.prompts.dismiss(prompts.serial)
            else
                prompts.reply(value)
        }
        body: SpinBox {
            id: durationDays
            objectName: "loanDurationDays"
            from: 1
            to: 365
            editable: true
            textFromValue: (value, locale) => value + " "
                           + Texts.tr("loan_duration_days_suffix", Texts.language)
            valueFromText: (text, locale) => parseInt(text)
        }
    }
}
