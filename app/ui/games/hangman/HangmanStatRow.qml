import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// One figure of the result's score card: an icon, what it is, and the value in bold.
RowLayout {
    id: row

    property string icon
    property string label
    property string value
    property color tint: Theme.primary

    spacing: 12
    MaterialIcon {
        name: row.icon
        size: 20
        color: row.tint
    }
    PlainLabel {
        Layout.fillWidth: true
        text: row.label
        font: Theme.text.bodyMedium.font
        color: Theme.onSurfaceVariant
    }
    PlainLabel {
        text: row.value
        font.family: Theme.fontFamily
        font.pixelSize: 16 * Theme.textScale
        font.weight: Font.Bold
        color: Theme.onSurface
    }
}
