import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// No details for an ISBN (not found, or no network): the user may add the book by hand.
ScanDialog {
    id: dialog

    property string message

    iconColor: "#F57C00"

    PlainLabel {
        Layout.fillWidth: true
        text: dialog.message
        wrapMode: Text.WordWrap
        color: Theme.onSurfaceVariant
        font: Theme.text.bodyMedium.font
    }
    buttons: [
        ScanDialogButton {
            objectName: dialog.objectName + "AddManually"
            filled: true
            iconName: "edit"
            text: Texts.tr("add_book_manually", Texts.language)
            onClicked: dialog.finish("addManually")
        },
        ScanDialogButton {
            text: Texts.tr("cancel", Texts.language)
            onClicked: dialog.finish(undefined)
        }
    ]
}
