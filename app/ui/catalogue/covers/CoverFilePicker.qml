import QtQuick
import Vellumora.Ui

// The picture file dialog of the book forms: `ask(serial)` opens it for a "chooseImageFile"
// question of `prompts`, which then gets the chosen file or its dismissal.
FilePickerDialog {
    id: picker

    property ViewPrompts prompts: null
    property int serial: 0

    function ask(question) {
        serial = question
        open()
    }

    title: Texts.tr("cover_choose_file", Texts.language)
    nameFilters: ["Images (*.jpg *.jpeg *.png *.webp *.gif *.bmp *.heic)"]
    onPicked: file => { if (prompts) prompts.answer(serial, file) }
    onCancelled: { if (prompts) prompts.dismiss(serial) }
}
