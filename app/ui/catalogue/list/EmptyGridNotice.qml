import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// What an empty grid shows: a library icon and a fixed line.
ColumnLayout {
    spacing: 16
    MaterialIcon {
        Layout.alignment: Qt.AlignHCenter
        name: "local_library"
        size: 64
        color: "#9E9E9E"
    }
    PlainLabel {
        Layout.alignment: Qt.AlignHCenter
        text: Texts.tr("no_books_found", Texts.language)
        color: "#9E9E9E"
    }
}
