import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Shown when the core offers no difficulty: too few books to play, and the two ways to add one.
ColumnLayout {
    id: panel

    required property HangmanController controller

    objectName: "hangmanNotEnoughBooks"
    spacing: 0

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 88
        Layout.preferredHeight: 88
        radius: 24
        color: Theme.fade(Theme.primary, 0.10)
        MaterialIcon {
            anchors.centerIn: parent
            name: "menu_book"
            size: 48
            color: Theme.primary
        }
    }
    PlainLabel {
        Layout.fillWidth: true
        Layout.topMargin: 20
        text: Texts.tr("hangman_not_enough_books_title", Texts.language)
        font: Theme.text.headlineMedium.font
        color: Theme.onSurface
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
    PlainLabel {
        Layout.fillWidth: true
        Layout.topMargin: 10
        text: Texts.tr("hangman_not_enough_books", Texts.language)
        font: Theme.text.bodyMedium.font
        color: Theme.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
    ThemedButton {
        objectName: "hangmanScanBook"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 24
        Layout.minimumWidth: 220
        iconName: "qr_code_scanner"
        text: Texts.tr("action_scan_barcode", Texts.language)
        onClicked: panel.controller.scanBook()
    }
    ThemedButton {
        objectName: "hangmanAddBook"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 10
        Layout.minimumWidth: 220
        kind: "outlined"
        iconName: "edit"
        text: Texts.tr("action_add_book", Texts.language)
        onClicked: panel.controller.addBook()
    }
}
