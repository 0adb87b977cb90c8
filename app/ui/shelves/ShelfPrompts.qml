import QtQuick
import Vellumora.Ui

// The dialogs and the sheet the shelf screens ask for: each question opens the one its kind
// names, and its answer (or dismissal) goes back with the question's number.
Item {
    id: prompts

    required property ViewPrompts source
    // Checks a shelf name: the error text, "" when it is fine.
    property var validate: function (text) { return "" }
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
            case "shelfForm":
                form.title = args.title
                form.confirmText = args.confirm
                form.startName = args.name
                form.parentLine = args.parentLine ?? ""
                form.showParents = args.showParents ?? false
                form.parents = args.parents ?? []
                form.parentIndex = args.parent ?? 0
                form.open()
                break
            case "confirmDelete":
                remove.title = args.title
                remove.message = args.message
                remove.confirmText = args.confirm
                remove.warning = args.warning
                remove.open()
                break
            case "moveShelf":
                move.movingLine = args.moving
                move.candidates = args.candidates
                move.open()
                break
            case "shelfActions":
                actions.shelfName = args.name
                actions.hasChildren = args.hasChildren
                actions.open()
                break
            default:
                prompts.source.dismiss(serial)
            }
        }
    }

    ShelfFormDialog {
        id: form
        validate: prompts.validate
        onFinished: value => prompts.reply(value)
    }
    ShelfDeleteDialog {
        id: remove
        onFinished: value => prompts.reply(value)
    }
    ShelfMoveDialog {
        id: move
        onFinished: value => prompts.reply(value)
    }
    ShelfActionsSheet {
        id: actions
        onFinished: value => prompts.reply(value)
    }
}
