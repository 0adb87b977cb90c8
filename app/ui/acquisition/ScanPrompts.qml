pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The scan screen's dialogs: each question of the controller opens the one its kind names, and
// the choice (or the dismissal) goes back with the question's number.
Item {
    id: prompts

    required property ScanScreenController controller
    property int serial: 0
    property var args: ({})

    function reply(value) {
        if (!controller)
            return
        if (value === undefined)
            controller.prompts.dismiss(serial)
        else
            controller.prompts.answer(serial, value)
    }

    Connections {
        target: prompts.controller ? prompts.controller.prompts : null
        function onRequested(serial, kind, args) {
            prompts.serial = serial
            prompts.args = args
            switch (kind) {
            case "invalidIsbn": invalid.open(); break
            case "isbnInput": input.open(); break
            case "existingBook": existing.open(); break
            case "offline": offline.open(); break
            case "notFound": notFound.open(); break
            case "discard": discard.open(); break
            default: prompts.controller.prompts.dismiss(serial)
            }
        }
    }

    ScanDialog {
        id: invalid
        objectName: "invalidIsbnDialog"
        title: Texts.tr("invalid_isbn_scanned", Texts.language)
        iconName: "warning"
        iconColor: "#F57C00"
        onFinished: (value) => prompts.reply(value)

        PlainLabel {
            Layout.fillWidth: true
            text: Texts.tr("scan_instruction", Texts.language)
            wrapMode: Text.WordWrap
            color: Theme.onSurfaceVariant
            font: Theme.text.bodyMedium.font
        }
        buttons: [
            ScanDialogButton {
                objectName: "invalidAddManually"
                iconName: "edit"
                text: Texts.tr("add_book_manually", Texts.language)
                onClicked: invalid.finish("addManually")
            },
            ScanDialogButton {
                objectName: "invalidEnterIsbn"
                iconName: "keyboard"
                text: Texts.tr("enter_isbn_manually", Texts.language)
                onClicked: invalid.finish("enterIsbn")
            },
            ScanDialogButton {
                objectName: "invalidCancel"
                text: Texts.tr("cancel", Texts.language)
                onClicked: invalid.finish(undefined)
            }
        ]
    }

    ScanDialog {
        id: input
        objectName: "isbnInputDialog"
        title: Texts.tr("enter_isbn_manually", Texts.language)
        onAboutToShow: typed.text = ""
        onOpened: typed.input.forceActiveFocus()
        onFinished: (value) => prompts.reply(value)

        function confirm() {
            if (typed.text.length > 0)
                input.finish(typed.text)
        }

        PlainLabel {
            text: "ISBN"
            color: Theme.onSurfaceVariant
            font: Theme.text.labelLarge.font
        }
        FormTextField {
            id: typed
            objectName: "isbnInputField"
            Layout.fillWidth: true
            placeholderText: "978..."
            inputMethodHints: Qt.ImhDigitsOnly
            leading: MaterialIcon { width: 40; height: 40; name: "book"; size: 20 }
            onAccepted: input.confirm()
        }
        buttons: [
            ScanDialogButton {
                objectName: "isbnInputConfirm"
                filled: true
                text: Texts.tr("confirm", Texts.language)
                onClicked: input.confirm()
            },
            ScanDialogButton {
                text: Texts.tr("cancel", Texts.language)
                onClicked: input.finish(undefined)
            }
        ]
    }

    ScanDialog {
        id: existing
        objectName: "existingBookDialog"
        title: Texts.tr("batch_scan_existing_title", Texts.language)
        iconName: "info"
        iconColor: "#2196F3"
        onFinished: (value) => prompts.reply(value === undefined ? "skip" : value)

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            CoverImage {
                visible: (prompts.args.coverUrl ?? "").length > 0
                implicitWidth: 50
                implicitHeight: 70
                coverUrl: prompts.args.coverUrl ?? ""
                radius: 6
            }
            PlainLabel {
                objectName: "existingBookTitle"
                Layout.fillWidth: true
                text: prompts.args.title ?? ""
                wrapMode: Text.WordWrap
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: Theme.text.titleMedium.font.pixelSize
                font.bold: true
            }
        }
        PlainLabel {
            Layout.fillWidth: true
            text: Texts.tr("batch_scan_existing_message", Texts.language)
            wrapMode: Text.WordWrap
            color: Theme.onSurfaceVariant
            font: Theme.text.bodyMedium.font
        }
        buttons: [
            ScanDialogButton {
                objectName: "addCopyButton"
                filled: true
                iconName: "add"
                text: Texts.tr("batch_scan_add_copy", Texts.language)
                onClicked: existing.finish("addCopy")
            },
            ScanDialogButton {
                objectName: "skipButton"
                text: Texts.tr("batch_scan_skip", Texts.language)
                onClicked: existing.finish("skip")
            }
        ]
    }

    ScanMissingDialog {
        id: offline
        objectName: "offlineDialog"
        title: Texts.tr("scan_offline_title", Texts.language)
        iconName: "wifi_off"
        message: Texts.tr("scan_offline_message", Texts.language) + "\n\nISBN: "
                 + (prompts.args.isbn ?? "")
        onFinished: (value) => prompts.reply(value)
    }

    ScanMissingDialog {
        id: notFound
        objectName: "notFoundDialog"
        title: Texts.tr("book_not_found", Texts.language)
        iconName: "help"
        message: Texts.labelled("ISBN", prompts.args.isbn ?? "", Texts.language)
        onFinished: (value) => prompts.reply(value)
    }

    ScanDialog {
        id: discard
        objectName: "discardDialog"
        title: Texts.tr("batch_scan_discard_title", Texts.language)
        onFinished: (value) => prompts.reply(value === true)

        PlainLabel {
            objectName: "discardMessage"
            Layout.fillWidth: true
            text: Texts.plural("batch_scan_discard_count", prompts.args.count ?? 0, Texts.language)
            wrapMode: Text.WordWrap
            color: Theme.onSurfaceVariant
            font: Theme.text.bodyMedium.font
        }
        buttons: [
            ScanDialogButton {
                objectName: "discardConfirm"
                filled: true
                fillColor: Theme.error
                text: Texts.tr("batch_scan_discard", Texts.language)
                onClicked: discard.finish(true)
            },
            ScanDialogButton {
                objectName: "discardCancel"
                text: Texts.tr("cancel", Texts.language)
                onClicked: discard.finish(false)
            }
        ]
    }
}
