import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// One count of a collection's header: an icon, the number and what it counts, in white on the
// header's colour (the icon in the count's accent).
ColumnLayout {
    id: stat

    property string icon
    property color accent: "white"
    property int value: 0
    property string label

    spacing: 2

    MaterialIcon {
        Layout.alignment: Qt.AlignHCenter
        name: stat.icon
        size: 20
        color: stat.accent
    }
    PlainLabel {
        objectName: stat.objectName + "Value"
        Layout.alignment: Qt.AlignHCenter
        text: Texts.count(stat.value, Texts.language)
        font.family: Theme.fontFamily
        font.pixelSize: 22
        font.weight: Font.Bold
        color: "white"
    }
    PlainLabel {
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: stat.width
        text: stat.label
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.letterSpacing: 0.3
        color: Qt.rgba(1, 1, 1, 0.85)
        elide: Text.ElideRight
    }
}
