import QtQuick
import Vellumora.Ui

// The sheets and dialogs the network page asks for: each question opens the one its kind names,
// and its answer (or dismissal) goes back with the question's number.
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
            case "addConnection":
                addSheet.open()
                break
            case "relationActions":
                actions.title = args.title
                actions.entries = args.entries
                actions.open()
                break
            case "confirmDelete":
                confirm.title = args.title
                confirm.message = args.message
                confirm.confirmText = args.confirm
                confirm.open()
                break
            case "confirmDestructive":
                // Text keys, worded here: the discover tab's unfollow asks so.
                destructiveConfirm.title = Texts.tr(args.title, Texts.language)
                destructiveConfirm.message = Texts.tr(args.body, Texts.language)
                destructiveConfirm.confirmText = Texts.tr(args.action, Texts.language)
                destructiveConfirm.open()
                break
            case "staleConnection":
                stale.title = args.title
                stale.message = args.message
                stale.cancelText = args.close
                stale.confirmText = args.confirm
                stale.open()
                break
            default:
                prompts.source.dismiss(serial)
            }
        }
    }

    AddConnectionSheet {
        id: addSheet
        onFinished: value => prompts.reply(value)
    }
    RelationActionsSheet {
        id: actions
        onFinished: value => prompts.reply(value)
    }
    AppDialog {
        id: confirm
        objectName: "confirmDeleteDialog"
        showCancel: true
        destructive: true
        onFinished: value => prompts.reply(value)
    }
    AppDialog {
        id: destructiveConfirm
        objectName: "confirmDestructiveDialog"
        showCancel: true
        destructive: true
        onFinished: value => prompts.reply(value === true ? true : null)
    }
    AppDialog {
        id: stale
        objectName: "staleConnectionDialog"
        showCancel: true
        onFinished: value => prompts.reply(value)
    }
}
