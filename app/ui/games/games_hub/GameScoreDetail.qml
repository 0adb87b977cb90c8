import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// One detail under a result's score: an icon, the value in bold and what it is.
ColumnLayout {
    id: detail

    property string icon
    property string value
    property string label

    spacing: 2
    MaterialIcon {
        Layout.alignment: Qt.AlignHCenter
        name: detail.icon
        size: 20
        color: Theme.onSurfaceVariant
    }
    PlainLabel {
        Layout.alignment: Qt.AlignHCenter
        text: detail.value
        font.family: Theme.fontFamily
        font.pixelSize: 16
        font.weight: Font.Bold
        color: Theme.onSurface
    }
    PlainLabel {
        Layout.alignment: Qt.AlignHCenter
        text: detail.label
        font: Theme.text.labelMedium.font
        color: Theme.onSurfaceVariant
    }
}
