import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A section's large bold title over a smaller subtitle: white on the dark page, dark blue-grey
// on the light ones.
ColumnLayout {
    id: header

    property string title
    property string subtitle

    spacing: 4

    Label {
        Layout.fillWidth: true
        text: header.title
        textFormat: Text.PlainText
        font.pixelSize: 22
        font.weight: Font.Bold
        color: Theme.dark ? "white" : "#1E293B"
        wrapMode: Text.WordWrap
    }
    Label {
        Layout.fillWidth: true
        visible: text.length > 0
        text: header.subtitle
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: Theme.dark ? Qt.rgba(1, 1, 1, 0.7) : "#475569"
        wrapMode: Text.WordWrap
    }
}
