import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The sheets and dialogs a book's page asks for: each question of the controller opens the one
// its kind names, and its answer (or dismissal) goes back with the question's number.
Item {
    id: prompts

    required property BookDetailsController controller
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
            case "statusPicker":
            case "dateChoice":
            case "coverOptions":
                choiceSheet.title = args.title
                choiceSheet.entries = args.entries ?? args.options
                choiceSheet.open()
                break
            case "datePicker":
                datePicker.first = args.first
                datePicker.last = args.last
                datePicker.initial = args.initial
                datePicker.open()
                break
            case "confirm":
                confirm.title = args.title
                confirm.message = args.message
                confirm.confirmText = args.confirmText
                confirm.cancelText = args.cancelText
                confirm.open()
                break
            case "selectLender":
                lender.title = args.title
                lender.options = args.entries.map(e => ({
                    "value": e.value,
                    "label": e.subtitle.length > 0 ? e.label + "  ·  " + e.subtitle : e.label
                }))
                lender.open()
                break
            case "loanDialog":
                loanDialog.controller = args.dialog
                loanDialog.open()
                break
            case "selectCopy":
                copyChoice.title = args.title
                copyChoice.options = args.entries
                copyChoice.open()
                break
            case "coverPicker":
                coverPicker.show(args.candidates)
                break
            case "metadataRefresh":
                metadataRefresh.model = args.model
                metadataRefresh.open()
                break
            case "chooseImageFile":
                fileDialog.open()
                break
            default:
                prompts.controller.prompts.dismiss(serial)
            }
        }
    }

    BookChoiceSheet {
        id: choiceSheet
        objectName: "bookChoiceSheet"
        onFinished: (value) => prompts.reply(value)
    }
    BookDatePickerDialog {
        id: datePicker
        onFinished: (value) => prompts.reply(value)
    }
    AppDialog {
        id: confirm
        objectName: "bookConfirmDialog"
        kind: "alert"
        showCancel: true
        onFinished: (value) => prompts.reply(value)
    }
    AppDialog {
        id: lender
        objectName: "selectLenderDialog"
        kind: "choice"
        onFinished: (value) => prompts.reply(value)
    }
    LoanDialog {
        id: loanDialog
        onFinished: (value) => prompts.reply(value)
    }
    AppDialog {
        id: copyChoice
        objectName: "selectCopyDialog"
        kind: "choice"
        onFinished: (value) => prompts.reply(value)
    }
    CoverPickerDialog {
        id: coverPicker
        onFinished: (value) => prompts.reply(value)
    }
    MetadataRefreshDialog {
        id: metadataRefresh
        onFinished: (value) => prompts.reply(value)
    }
    FilePickerDialog {
        id: fileDialog
        title: Texts.tr("cover_choose_file", Texts.language)
        nameFilters: ["Images (*.jpg *.jpeg *.png *.webp *.gif *.bmp *.heic)"]
        onPicked: file => prompts.reply(file)
        onCancelled: prompts.reply(undefined)
    }
}
