import QtQuick
import Vellumora.Ui

// The sheets the peer library page asks for: a book's details, answered with "borrow" or nothing.
Item {
    id: prompts

    required property ViewPrompts source
    property int serial: 0

    Connections {
        target: prompts.source
        function onRequested(serial, kind, args) {
            prompts.serial = serial
            if (kind === "bookDetails") {
                sheet.book = args.sheet
                sheet.open()
            } else {
                prompts.source.dismiss(serial)
            }
        }
    }

    PeerBookSheet {
        id: sheet
        onFinished: value => {
            if (value === undefined || value === null)
                prompts.source.dismiss(prompts.serial)
            else
                prompts.source.answer(prompts.serial, value)
        }
    }
}
